// Item weights of a Fennerlode bot: how much it wants each item it can reach.
// Health and armour count for more the less the bot has; a weapon counts while the bot lacks it,
// its ammunition while the bot holds the weapon and runs low. The inventory indexes are the
// engine's own (the same in Quake III Arena and OpenArena), defined here so that the file depends
// on no header of a particular game release.

#define FL_ARMOR             1
// These values are slots of the engine's inventory array, not amounts: switch(FL_SHELLS) reads the
// count held in slot 18. The engine reads each case as a bound the count must stay below, trying
// them in rising order, and takes default once the count reaches the last bound.
#define FL_GAUNTLET          4
#define FL_SHOTGUN           5
#define FL_MACHINEGUN        6
#define FL_GRENADELAUNCHER   7
#define FL_ROCKETLAUNCHER    8
#define FL_LIGHTNING         9
#define FL_RAILGUN          10
#define FL_PLASMAGUN        11
#define FL_BFG10K           13
#define FL_GRAPPLINGHOOK    14
#define FL_NAILGUN          15
#define FL_PROXLAUNCHER     16
#define FL_CHAINGUN         17
#define FL_SHELLS           18
#define FL_BULLETS          19
#define FL_GRENADES         20
#define FL_CELLS            21
#define FL_LIGHTNINGAMMO    22
#define FL_ROCKETS          23
#define FL_SLUGS            24
#define FL_BFGAMMO          25
#define FL_NAILS            26
#define FL_MINES            27
#define FL_BELT             28
#define FL_HEALTH           29
#define FL_TELEPORTER       30
#define FL_MEDKIT           31
#define FL_KAMIKAZE         32
#define FL_PORTAL           33
#define FL_INVULNERABILITY  34

// Health
weight "item_health_small"
{
	switch(FL_HEALTH)
	{
		// Health 30 is below 50 and gives 45. Health 120 passes 50 and 100 and stops at 150,
		// giving 15. From 150 up the weight is 5, so this item is never wholly ignored.
		case 50: return 45;
		case 100: return 30;
		case 150: return 15;
		default: return 5;
	}
}

weight "item_health"
{
	switch(FL_HEALTH)
	{
		// From 100 health on this item weighs 0, so a bot with 100 health or more does not seek
		// it.
		case 25: return 90;
		case 50: return 70;
		case 75: return 50;
		case 100: return 30;
		default: return 0;
	}
}

weight "item_health_large"
{
	switch(FL_HEALTH)
	{
		// At every band this outweighs the plain health, so with both in reach the large one wins:
		// at 60 health it is 75 against 50.
		case 25: return 130;
		case 50: return 100;
		case 75: return 75;
		case 100: return 45;
		default: return 0;
	}
}

weight "item_health_mega"
{
	switch(FL_HEALTH)
	{
		// Unlike the other health items, it falls to a default of 50 rather than 0, so even a bot
		// with 200 health still goes for it.
		case 100: return 160;
		case 150: return 110;
		default: return 50;
	}
}

// Armour
weight "item_armor_shard"
{
	switch(FL_ARMOR)
	{
		// At 150 armour or more each armour item keeps only its default, 10 here.
		case 50: return 40;
		case 100: return 30;
		case 150: return 20;
		default: return 10;
	}
}

weight "item_armor_combat"
{
	switch(FL_ARMOR)
	{
		case 50: return 100;
		case 100: return 70;
		case 150: return 40;
		default: return 10;
	}
}

weight "item_armor_body"
{
	switch(FL_ARMOR)
	{
		// Body armour outweighs combat armour at each band: with 80 armour it is 100 against 70.
		case 50: return 140;
		case 100: return 100;
		case 150: return 60;
		default: return 20;
	}
}

// Weapons: wanted while the bot lacks them; held, they are worth their ammunition.
weight "weapon_gauntlet"
{
	switch(FL_GAUNTLET)
	{
		// Once held, the gauntlet weighs 0.
		case 1: return 5;
		default: return 0;
	}
}

weight "weapon_shotgun"
{
	switch(FL_SHOTGUN)
	{
		// Case 1 catches a count of 0, the weapon missing. Any count of 1 or more falls to
		// default, where the shells decide: 7 shells give 20 and 30 shells give 5.
		case 1: return 110;
		default:
		{
			switch(FL_SHELLS)
			{
				case 10: return 20;
				default: return 5;
			}
		}
	}
}

weight "weapon_machinegun"
{
	switch(FL_MACHINEGUN)
	{
		case 1: return 40;
		default:
		{
			switch(FL_BULLETS)
			{
				case 50: return 15;
				default: return 5;
			}
		}
	}
}

weight "weapon_grenadelauncher"
{
	switch(FL_GRENADELAUNCHER)
	{
		case 1: return 90;
		default:
		{
			switch(FL_GRENADES)
			{
				case 5: return 15;
				default: return 5;
			}
		}
	}
}

weight "weapon_rocketlauncher"
{
	switch(FL_ROCKETLAUNCHER)
	{
		// Among the weapons only the BFG, at 250, weighs more than this.
		case 1: return 220;
		default:
		{
			switch(FL_ROCKETS)
			{
				case 10: return 30;
				default: return 5;
			}
		}
	}
}

weight "weapon_lightning"
{
	switch(FL_LIGHTNING)
	{
		case 1: return 150;
		default:
		{
			switch(FL_LIGHTNINGAMMO)
			{
				case 50: return 20;
				default: return 5;
			}
		}
	}
}

weight "weapon_railgun"
{
	switch(FL_RAILGUN)
	{
		case 1: return 180;
		default:
		{
			switch(FL_SLUGS)
			{
				case 10: return 25;
				default: return 5;
			}
		}
	}
}

weight "weapon_plasmagun"
{
	switch(FL_PLASMAGUN)
	{
		case 1: return 160;
		default:
		{
			switch(FL_CELLS)
			{
				case 50: return 20;
				default: return 5;
			}
		}
	}
}

weight "weapon_bfg"
{
	switch(FL_BFG10K)
	{
		case 1: return 250;
		default:
		{
			switch(FL_BFGAMMO)
			{
				case 10: return 30;
				default: return 5;
			}
		}
	}
}

weight "weapon_nailgun"
{
	switch(FL_NAILGUN)
	{
		case 1: return 120;
		default:
		{
			switch(FL_NAILS)
			{
				case 10: return 20;
				default: return 5;
			}
		}
	}
}

weight "weapon_prox_launcher"
{
	switch(FL_PROXLAUNCHER)
	{
		case 1: return 70;
		default:
		{
			switch(FL_MINES)
			{
				case 5: return 10;
				default: return 5;
			}
		}
	}
}

weight "weapon_chaingun"
{
	switch(FL_CHAINGUN)
	{
		case 1: return 130;
		default:
		{
			switch(FL_BELT)
			{
				case 50: return 20;
				default: return 5;
			}
		}
	}
}

weight "weapon_grapplinghook"
{
	switch(FL_GRAPPLINGHOOK)
	{
		// The hook reads no ammunition slot, so once held it weighs 0, as the gauntlet does.
		case 1: return 30;
		default: return 0;
	}
}

// Ammunition: worth most for a weapon the bot holds and runs low on.
weight "ammo_shells"
{
	switch(FL_SHOTGUN)
	{
		// Without the shotgun the shells still weigh 5. With it, fewer than 10 give 30, 10 to 19
		// give 15, and 20 or more give 3.
		case 1: return 5;
		default:
		{
			switch(FL_SHELLS)
			{
				case 10: return 30;
				case 20: return 15;
				default: return 3;
			}
		}
	}
}

weight "ammo_bullets"
{
	switch(FL_MACHINEGUN)
	{
		case 1: return 5;
		default:
		{
			switch(FL_BULLETS)
			{
				case 50: return 25;
				case 100: return 12;
				default: return 3;
			}
		}
	}
}

weight "ammo_grenades"
{
	switch(FL_GRENADELAUNCHER)
	{
		case 1: return 5;
		default:
		{
			switch(FL_GRENADES)
			{
				case 5: return 25;
				case 10: return 12;
				default: return 3;
			}
		}
	}
}

weight "ammo_rockets"
{
	switch(FL_ROCKETLAUNCHER)
	{
		case 1: return 5;
		default:
		{
			switch(FL_ROCKETS)
			{
				// At 40, low rockets tie low BFG ammunition for the highest ammunition weight.
				case 10: return 40;
				case 20: return 20;
				default: return 3;
			}
		}
	}
}

weight "ammo_lightning"
{
	switch(FL_LIGHTNING)
	{
		case 1: return 5;
		default:
		{
			switch(FL_LIGHTNINGAMMO)
			{
				case 50: return 30;
				case 100: return 15;
				default: return 3;
			}
		}
	}
}

weight "ammo_slugs"
{
	switch(FL_RAILGUN)
	{
		case 1: return 5;
		default:
		{
			switch(FL_SLUGS)
			{
				case 10: return 35;
				case 20: return 17;
				default: return 3;
			}
		}
	}
}

weight "ammo_cells"
{
	switch(FL_PLASMAGUN)
	{
		case 1: return 5;
		default:
		{
			switch(FL_CELLS)
			{
				case 50: return 30;
				case 100: return 15;
				default: return 3;
			}
		}
	}
}

weight "ammo_bfg"
{
	switch(FL_BFG10K)
	{
		case 1: return 5;
		default:
		{
			switch(FL_BFGAMMO)
			{
				case 10: return 40;
				case 20: return 20;
				default: return 3;
			}
		}
	}
}

weight "ammo_nails"
{
	switch(FL_NAILGUN)
	{
		case 1: return 5;
		default:
		{
			switch(FL_NAILS)
			{
				case 10: return 30;
				case 20: return 15;
				default: return 3;
			}
		}
	}
}

weight "ammo_mines"
{
	switch(FL_PROXLAUNCHER)
	{
		case 1: return 5;
		default:
		{
			switch(FL_MINES)
			{
				// Mines are counted in fives where most ammunition here is counted in tens: 4
				// mines give 20 and 7 give 10.
				case 5: return 20;
				case 10: return 10;
				default: return 3;
			}
		}
	}
}

weight "ammo_belt"
{
	switch(FL_CHAINGUN)
	{
		case 1: return 5;
		default:
		{
			switch(FL_BELT)
			{
				case 50: return 30;
				case 100: return 15;
				default: return 3;
			}
		}
	}
}

// Powerups, taken whenever they are near.
weight "item_quad"
{
	return 300;
}

// The powerups read no inventory, so each weighs the same however the bot is equipped.
// Regeneration ties invisibility at 150.
weight "item_regen"
{
	return 150;
}

weight "item_haste"
{
	return 120;
}

weight "item_invisibility"
{
	return 150;
}

// The environment suit is the lightest powerup, at 40, level with low rockets.
weight "item_enviro"
{
	return 40;
}

weight "item_flight"
{
	return 60;
}

weight "item_scout"
{
	return 100;
}

weight "item_guard"
{
	return 120;
}

weight "item_doubler"
{
	return 110;
}

weight "item_ammoregen"
{
	return 100;
}

// Holdable items: only one can be carried, so each is wanted only while the slot is free.
weight "holdable_teleporter"
{
	switch(FL_TELEPORTER)
	{
		// A count below 1 means no teleporter is carried. With one it weighs 0, so a second is not
		// sought.
		case 1: return 60;
		default: return 0;
	}
}

weight "holdable_medkit"
{
	switch(FL_MEDKIT)
	{
		case 1: return 80;
		default: return 0;
	}
}

weight "holdable_kamikaze"
{
	switch(FL_KAMIKAZE)
	{
		case 1: return 60;
		default: return 0;
	}
}

weight "holdable_portal"
{
	switch(FL_PORTAL)
	{
		case 1: return 30;
		default: return 0;
	}
}

weight "holdable_invulnerability"
{
	switch(FL_INVULNERABILITY)
	{
		// At 90, invulnerability is the heaviest of the holdables.
		case 1: return 90;
		default: return 0;
	}
}

// Team games: flags, skull cubes and domination points.
weight "team_CTF_redflag"
{
	return 300;
}

// Every flag weighs 300, tying the quad damage for the highest weight in the file.
weight "team_CTF_blueflag"
{
	return 300;
}

weight "team_CTF_neutralflag"
{
	return 300;
}

weight "item_redcube"
{
	return 200;
}

weight "item_bluecube"
{
	return 200;
}

weight "team_dom_pointWhite"
{
	return 100;
}

weight "team_dom_pointRed"
{
	return 100;
}

weight "team_dom_pointBlue"
{
	return 100;
}

// The obelisks weigh 0, so they add no pull when the bot picks an item to go for.
weight "team_redobelisk"
{
	return 0;
}

weight "team_blueobelisk"
{
	return 0;
}

weight "team_neutralobelisk"
{
	return 0;
}

// Roaming marks that map makers place to lead bots around.
weight "item_botroam"
{
	return 5;
}
