// Weapon weights of a Fennerlode bot: which weapon it fights with.
// A weapon weighs 0 unless the bot holds it and has ammunition for it. The inventory indexes are
// the engine's own (the same in Quake III Arena and OpenArena), defined here so that the file
// depends on no header of a particular game release.

#define FL_GAUNTLET          4
#define FL_SHOTGUN           5
#define FL_MACHINEGUN        6
#define FL_GRENADELAUNCHER   7
#define FL_ROCKETLAUNCHER    8
#define FL_LIGHTNING         9
#define FL_RAILGUN          10
#define FL_PLASMAGUN        11
#define FL_BFG10K           13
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

weight "Gauntlet"
{
	switch(FL_GAUNTLET)
	{
		case 1: return 0;
		default: return 15;
	}
}

weight "Machinegun"
{
	switch(FL_MACHINEGUN)
	{
		case 1: return 0;
		default:
		{
			switch(FL_BULLETS)
			{
				case 1: return 0;
				case 20: return 40;
				default: return 60;
			}
		}
	}
}

weight "Shotgun"
{
	switch(FL_SHOTGUN)
	{
		case 1: return 0;
		default:
		{
			switch(FL_SHELLS)
			{
				case 1: return 0;
				default: return 120;
			}
		}
	}
}

weight "Grenade Launcher"
{
	switch(FL_GRENADELAUNCHER)
	{
		case 1: return 0;
		default:
		{
			switch(FL_GRENADES)
			{
				case 1: return 0;
				default: return 90;
			}
		}
	}
}

weight "Rocket Launcher"
{
	switch(FL_ROCKETLAUNCHER)
	{
		case 1: return 0;
		default:
		{
			switch(FL_ROCKETS)
			{
				case 1: return 0;
				default: return 230;
			}
		}
	}
}

weight "Lightning Gun"
{
	switch(FL_LIGHTNING)
	{
		case 1: return 0;
		default:
		{
			switch(FL_LIGHTNINGAMMO)
			{
				case 1: return 0;
				case 30: return 120;
				default: return 170;
			}
		}
	}
}

weight "Railgun"
{
	switch(FL_RAILGUN)
	{
		case 1: return 0;
		default:
		{
			switch(FL_SLUGS)
			{
				case 1: return 0;
				default: return 200;
			}
		}
	}
}

weight "Plasma Gun"
{
	switch(FL_PLASMAGUN)
	{
		case 1: return 0;
		default:
		{
			switch(FL_CELLS)
			{
				case 1: return 0;
				case 20: return 140;
				default: return 180;
			}
		}
	}
}

weight "BFG10K"
{
	switch(FL_BFG10K)
	{
		case 1: return 0;
		default:
		{
			switch(FL_BFGAMMO)
			{
				case 1: return 0;
				default: return 260;
			}
		}
	}
}

weight "Nailgun"
{
	switch(FL_NAILGUN)
	{
		case 1: return 0;
		default:
		{
			switch(FL_NAILS)
			{
				case 1: return 0;
				default: return 130;
			}
		}
	}
}

weight "Prox Launcher"
{
	switch(FL_PROXLAUNCHER)
	{
		case 1: return 0;
		default:
		{
			switch(FL_MINES)
			{
				case 1: return 0;
				default: return 70;
			}
		}
	}
}

weight "Chaingun"
{
	switch(FL_CHAINGUN)
	{
		case 1: return 0;
		default:
		{
			switch(FL_BELT)
			{
				case 1: return 0;
				case 40: return 110;
				default: return 150;
			}
		}
	}
}

// The hook moves the bot; it never fights with it.
weight "Grappling Hook"
{
	return 0;
}
