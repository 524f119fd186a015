// convolution_p.fx: the pixel program of the image passes, in ARB
// assembly. The "#define" block in front picks the variant: N taps of the
// source summed with their weights (a blur, a copy with N 1, the four
// diagonal taps of a cone), the bright pass (BRIGHTNESS, one tap: the
// colour times its alpha, which the models' glare pass writes, above the
// threshold and stretched back to the full range), or, with N 0, a
// constant fill.
!!ARBfp1.0
#if N == 0
#var float4 g_fill_color :  : c[9] : -1 : 1
#else
#var float4 g_weight[0] :  : c[0], 8 : -1 : 1
#var sampler2D g_samp :  : texunit 0 : -1 : 1
#endif
#if N >= 1 && defined(BRIGHTNESS)
#var float2 g_brightness :  : c[8] : -1 : 1
#endif
PARAM weight[8] = { program.local[0..7] };
PARAM brightness = program.local[8];
PARAM fill = program.local[9];
TEMP sum, tex;
#if N == 0
MOV result.color, fill;
#elif defined(BRIGHTNESS)
# brightness: x the threshold, y 1 / (1 - threshold).
TEX tex, fragment.texcoord[0], texture[0], 2D;
MUL tex.xyz, tex, tex.w;
SUB tex.xyz, tex, brightness.x;
MUL_SAT tex.xyz, tex, brightness.y;
MUL result.color, tex, weight[0];
#else
TEX tex, fragment.texcoord[0], texture[0], 2D;
MUL sum, tex, weight[0];
#if N >= 2
TEX tex, fragment.texcoord[1], texture[0], 2D;
MAD sum, tex, weight[1], sum;
#endif
#if N >= 3
TEX tex, fragment.texcoord[2], texture[0], 2D;
MAD sum, tex, weight[2], sum;
#endif
#if N >= 4
TEX tex, fragment.texcoord[3], texture[0], 2D;
MAD sum, tex, weight[3], sum;
#endif
#if N >= 5
TEX tex, fragment.texcoord[4], texture[0], 2D;
MAD sum, tex, weight[4], sum;
#endif
#if N >= 6
TEX tex, fragment.texcoord[5], texture[0], 2D;
MAD sum, tex, weight[5], sum;
#endif
#if N >= 7
TEX tex, fragment.texcoord[6], texture[0], 2D;
MAD sum, tex, weight[6], sum;
#endif
#if N >= 8
TEX tex, fragment.texcoord[7], texture[0], 2D;
MAD sum, tex, weight[7], sum;
#endif
MOV result.color, sum;
#endif
END
