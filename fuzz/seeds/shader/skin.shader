models/players/x/red
{
	cull none // both sides
	{
		map $lightmap
	}
	{
		map models/players/x/red.tga
		blendFunc GL_ONE GL_ZERO
	}
}
/* other */ models/players/x/blue { { animMap 5 a.tga b.tga } { clampMap "c d.tga" } }
