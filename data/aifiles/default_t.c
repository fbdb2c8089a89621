{
	// What a Fennerlode bot says. A number in a message is a name the game fills in: in the
	// "game_" and "level_" types 0 is the bot itself and 1 another player; in the "kill_" types
	// 0 is the player the bot fragged; in the "death_" and "hit_" types 0 is the one who hit it.

	// The team-play answers the game ships (orders, flag calls), relative to botfiles/.
	#include "teamplay.h"

	type "game_enter"
	{
		"Hello all. Mind the fresh paint.";
		"Right, who wants to be first?";
		"Evening, ", 1, ". Shall we?";
	}

	type "game_exit"
	{
		"Off to find a tougher crowd.";
		"That will do for today. Bye!";
	}

	type "level_start"
	{
		"New map, new targets.";
		"Let us see what this arena hides.";
	}

	type "level_end"
	{
		"Good game, all.";
		"Same time tomorrow?";
	}

	type "level_end_victory"
	{
		"Top of the list. Thank you, thank you.";
		"Told you the new look was lucky.";
	}

	type "level_end_lose"
	{
		"I let you win this time.";
		"Next map is mine.";
	}

	type "kill_insult"
	{
		"Too slow, ", 0, ".";
		0, ", you might want to dodge next time.";
	}

	type "kill_praise"
	{
		"Nice try, ", 0, ".";
		"You almost had me, ", 0, ".";
	}

	type "death_insult"
	{
		"Lucky shot, ", 0, ".";
		"Enjoy it while it lasts, ", 0, ".";
	}

	type "death_praise"
	{
		"Well played, ", 0, ".";
		"Clean hit, ", 0, ". Respect.";
	}

	type "death_suicide"
	{
		"That was not the plan.";
		"Nobody saw that.";
	}

	type "enemy_suicide"
	{
		"Saved me the trouble.";
		"Careful with those toys.";
	}

	type "hit_talking"
	{
		"Hey ", 0, ", I was typing!";
	}

	type "random_misc"
	{
		"Anyone seen the rocket launcher?";
		"Nice skin, right? Brand new.";
	}

	type "random_insult"
	{
		"Is this your first day?";
		"I have seen turrets move better.";
	}
}
