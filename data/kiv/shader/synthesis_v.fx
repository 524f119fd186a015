// synthesis_v.fx: the vertex program of the final composition, in ARB
// assembly. The quad's positions are already in clip space; each input
// image gets the quad's texture coordinate moved by its own half-texel
// offset: texcoord[0] the scene, [1] the blurred scene and [2] the depth
// (DOF), [3] the glare (GLARE), [4] the previous frame (AFTERIMAGE).
!!ARBvp1.0
#var float2 g_offset_base :  : c[0] : -1 : 1
#if DOF
#var float2 g_offset_blured :  : c[1] : -1 : 1
#var float2 g_offset_depth :  : c[2] : -1 : 1
#endif
#if GLARE
#var float2 g_offset_glare :  : c[3] : -1 : 1
#endif
#if AFTERIMAGE
#var float2 g_offset_previous :  : c[4] : -1 : 1
#endif
MOV result.position, vertex.position;
ADD result.texcoord[0], vertex.texcoord[0], program.local[0];
#if DOF
ADD result.texcoord[1], vertex.texcoord[0], program.local[1];
ADD result.texcoord[2], vertex.texcoord[0], program.local[2];
#endif
#if GLARE
ADD result.texcoord[3], vertex.texcoord[0], program.local[3];
#endif
#if AFTERIMAGE
ADD result.texcoord[4], vertex.texcoord[0], program.local[4];
#endif
END
