// no_transform_v.fx: the vertex program of the image passes, in ARB
// assembly. The quad's positions are already in clip space; N (the
// "#define" block in front) taps each get the quad's texture coordinate
// moved by their own offset, in texcoord[0] to texcoord[N - 1].
!!ARBvp1.0
#if N >= 1
#var float4 g_off[0] :  : c[0], 8 : -1 : 1
#endif
PARAM off[8] = { program.local[0..7] };
MOV result.position, vertex.position;
#if N >= 1
ADD result.texcoord[0], vertex.texcoord[0], off[0];
#endif
#if N >= 2
ADD result.texcoord[1], vertex.texcoord[0], off[1];
#endif
#if N >= 3
ADD result.texcoord[2], vertex.texcoord[0], off[2];
#endif
#if N >= 4
ADD result.texcoord[3], vertex.texcoord[0], off[3];
#endif
#if N >= 5
ADD result.texcoord[4], vertex.texcoord[0], off[4];
#endif
#if N >= 6
ADD result.texcoord[5], vertex.texcoord[0], off[5];
#endif
#if N >= 7
ADD result.texcoord[6], vertex.texcoord[0], off[6];
#endif
#if N >= 8
ADD result.texcoord[7], vertex.texcoord[0], off[7];
#endif
END
