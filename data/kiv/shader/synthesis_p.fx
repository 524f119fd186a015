// synthesis_p.fx: the pixel program of the final composition, in ARB
// assembly. The "#define" block in front picks what is mixed into the
// scene, in this order:
//   DOF               the blurred scene, by how far the depth lies from the
//                     focus: g_dof.x / d + g_dof.y with d the depth pass's
//                     distance / range, or, with ZBUFFER_EXTRACTION, the
//                     depth buffer's z in g_dof.x * z + g_dof.y; either is
//                     strength x (1 / distance - 1 / focus), taken as its
//                     magnitude, at most 1
//   GLARE             the glare, added
//   AFTERIMAGE        scene x factor.x + previous frame x factor.y
//   COLOR_CONVERSION  the three rows applied to (r, g, b, 1)
//   NOISE             the noise texture, tiled over the window from the
//                     offset (xy) at 1 / size (z), centred and scaled by
//                     the amount (w)
!!ARBfp1.0
#var sampler2D g_samp_base :  : texunit 0 : -1 : 1
#if DOF
#var sampler2D g_samp_blured :  : texunit 1 : -1 : 1
#var sampler2D g_samp_depth :  : texunit 2 : -1 : 1
#var float2 g_dof :  : c[5] : -1 : 1
#endif
#if GLARE
#var sampler2D g_samp_glare :  : texunit 3 : -1 : 1
#endif
#if AFTERIMAGE
#var sampler2D g_samp_previous :  : texunit 4 : -1 : 1
#var float2 g_afterimage_factor :  : c[0] : -1 : 1
#endif
#if COLOR_CONVERSION
#var float4 g_color_conversion[0] :  : c[1], 3 : -1 : 1
#endif
#if NOISE
#var float4 g_noise :  : c[4] : -1 : 1
#var sampler2D g_samp_noise :  : texunit 6 : -1 : 1
#endif
PARAM afterimage = program.local[0];
PARAM conversion[3] = { program.local[1..3] };
PARAM noise = program.local[4];
PARAM dof = program.local[5];
TEMP col, tex, t;
TEX col, fragment.texcoord[0], texture[0], 2D;
#if DOF
TEX tex, fragment.texcoord[2], texture[2], 2D;
#if ZBUFFER_EXTRACTION
MAD t.x, tex.x, dof.x, dof.y;
#else
MAX t.y, tex.x, 0.00390625;
RCP t.y, t.y;
MAD t.x, t.y, dof.x, dof.y;
#endif
ABS_SAT t.x, t.x;
TEX tex, fragment.texcoord[1], texture[1], 2D;
LRP col.xyz, t.x, tex, col;
#endif
#if GLARE
TEX tex, fragment.texcoord[3], texture[3], 2D;
ADD col.xyz, col, tex;
#endif
#if AFTERIMAGE
TEX tex, fragment.texcoord[4], texture[4], 2D;
MUL col.xyz, col, afterimage.x;
MAD col.xyz, tex, afterimage.y, col;
#endif
#if COLOR_CONVERSION
MOV t, col;
MOV t.w, 1;
DP4 col.x, conversion[0], t;
DP4 col.y, conversion[1], t;
DP4 col.z, conversion[2], t;
#endif
#if NOISE
ADD t.xy, fragment.position, noise;
MUL t.xy, t, noise.z;
TEX tex, t, texture[6], 2D;
SUB tex.xyz, tex, 0.5;
MAD col.xyz, tex, noise.w, col;
#endif
MOV_SAT result.color, col;
END
