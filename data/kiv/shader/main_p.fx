// main_p.fx: the pixel program of the main shader, in ARB assembly. The
// block of "#define" lines in front of this text picks the variant; the
// interpolated values are laid out as main_v.fx writes them. Texture units
// follow the sampler kinds: 0 diffuse, 1 illumination, 2 normal,
// 3 specular, 4 diffuse environment, 5 specular environment, 6 shadow map,
// 7 projection shadow, 8 planar shadow.
!!ARBfp1.0
#if HW_SHADOWMAP_READY
# The shadow map's depth texture is read through its comparison.
OPTION ARB_fragment_program_shadow;
#endif
#if WRITE_DEPTH || WRITE_PLANAR_SHADOW
#define SHADE (0)
#else
#define SHADE (1)
#endif
#if SHADE && LAMBERT && !ILLUMINATION_MAP
#define LAMBERT_LIGHT (1)
#else
#define LAMBERT_LIGHT (0)
#endif
#if LAMBERT_LIGHT && (NORMAL_MAP || (!INPUT_NL && INPUT_N))
#define LAMBERT_N (1)
#else
#define LAMBERT_N (0)
#endif
#if SHADE && (DIRECT_FRESNEL && PHONG || INDIRECT_FRESNEL && SPECULAR_ENV && !INPUT_INDIRECT_FRESNEL)
#define FRESNEL_HERE (1)
#else
#define FRESNEL_HERE (0)
#endif
#if SHADE && (LAMBERT_N || PHONG || DIFFUSE_ENV || SPECULAR_ENV && !INPUT_R || FRESNEL_HERE)
#define NEED_N (1)
#else
#define NEED_N (0)
#endif
#if LAMBERT_N || SHADE && PHONG && !INPUT_H
#define NEED_L (1)
#else
#define NEED_L (0)
#endif
#if FRESNEL_HERE || SHADE && SPECULAR_ENV && !INPUT_R
#define NEED_E (1)
#else
#define NEED_E (0)
#endif
#if READ_DEPTH && (LAMBERT_LIGHT || SHADE && PHONG)
#define SHADOWED (1)
#else
#define SHADOWED (0)
#endif
#if SHADE || WRITE_DEPTH
#var float4 g_diffuse_color :  : c[0] : -1 : 1
#endif
#if DIFFUSE_MAP && (SHADE || WRITE_DEPTH)
#var sampler2D g_samp_diffuse :  : texunit 0 : -1 : 1
#endif
#if ILLUMINATION_MAP && SHADE
#var sampler2D g_samp_illumination :  : texunit 1 : -1 : 1
#endif
#if NORMAL_MAP && NEED_N
#var sampler2D g_samp_normal :  : texunit 2 : -1 : 1
#endif
#if SPECULAR_MAP && SHADE && (PHONG || SPECULAR_ENV)
#var sampler2D g_samp_specular :  : texunit 3 : -1 : 1
#endif
#if DIFFUSE_ENV && SHADE
#var samplerCUBE g_samp_diffuse_env :  : texunit 4 : -1 : 1
#endif
#if SPECULAR_ENV && SHADE
#var samplerCUBE g_samp_specular_env :  : texunit 5 : -1 : 1
#var float4 g_indirect_specular :  : c[2] : -1 : 1
#endif
#if SHADOWED
#var sampler2D g_samp_shadowmap :  : texunit 6 : -1 : 1
#var float2 g_shadowmap_scale :  : c[7] : -1 : 1
#endif
#if SHADOWED && SHADOWMAP_PCF >= 2
#var float4 g_shadowmap_offset[0] :  : c[9], 4 : -1 : 1
#endif
#if READ_PROJECTION_SHADOW && SHADE
#var sampler2D g_samp_projection_shadow :  : texunit 7 : -1 : 1
#endif
#if READ_PLANAR_SHADOW && SHADE
#var sampler2D g_samp_planar_shadow :  : texunit 8 : -1 : 1
#endif
#if SHADE && PHONG
#var float4 g_direct_specular :  : c[1] : -1 : 1
#endif
#if LAMBERT_LIGHT || SHADE && PHONG
#var float3 g_light_color :  : c[3] : -1 : 1
#endif
#if NEED_L && !INPUT_L
#var float3 g_light_vec :  : c[4] : -1 : 1
#endif
#if FRESNEL_HERE
#var float2 g_fresnel_const :  : c[5] : -1 : 1
#endif
#if LAMBERT_LIGHT
#var float3 g_ambient :  : c[6] : -1 : 1
#endif
#if WRITE_GLARE && CONSTANT_GLARE && !WRITE_DEPTH && !WRITE_PLANAR_SHADOW
#var float g_glare_value :  : c[8] : -1 : 1
#endif
PARAM diffuseColor = program.local[0];
PARAM directSpecular = program.local[1];
PARAM indirectSpecular = program.local[2];
PARAM lightColor = program.local[3];
PARAM lightVec = program.local[4];
PARAM fresnel = program.local[5];
PARAM ambient = program.local[6];
PARAM shadowmapScale = program.local[7];
PARAM glareValue = program.local[8];
PARAM shadowmapOffset[4] = { program.local[9..12] };
TEMP col, n, l, h, e, r, t, b, diff, spec, tex, tmp, uv, shd, fr, suv;
#if DIFFUSE_MAP && (SHADE || WRITE_DEPTH)
#if DIFFUSE_MAP_UV_1
MOV uv, fragment.texcoord[0].zwzw;
#else
MOV uv, fragment.texcoord[0];
#endif
TEX tex, uv, texture[0], 2D;
#endif
#if WRITE_DEPTH
# The depth along the depth vector in colour; alpha for the alpha test.
MOV result.color.xyz, fragment.texcoord[3].w;
#if DIFFUSE_MAP
MUL result.color.w, diffuseColor.w, tex.w;
#else
MOV result.color.w, diffuseColor.w;
#endif
#elif WRITE_PLANAR_SHADOW
MOV result.color, fragment.color;
#else
MOV col, diffuseColor;
#if INPUT_COLOR
MUL col, col, fragment.color;
#endif
#if DIFFUSE_MAP
MUL col, col, tex;
#endif
MOV shd.x, 1;
#if SHADOWED
# Lit where the stored depth is not nearer than this one less the bias. A
# receiver beyond the map's depth range (behind every caster) compares as
# its far end, as a depth comparison in the texture unit does.
MIN tmp.y, fragment.texcoord[3].w, 1;
SUB tmp.y, tmp.y, shadowmapScale.x;
# The same for the reference depth of a comparing lookup.
MOV suv, fragment.texcoord[6];
MIN suv.z, suv.z, suv.w;
#if SHADOWMAP_PCF >= 2
MOV shd.x, 0;
MOV uv, suv;
MAD uv.xy, shadowmapOffset[0], fragment.texcoord[6].w, uv;
#if HW_SHADOWMAP_READY
TXP tex, uv, texture[6], SHADOW2D;
#else
TXP tex, uv, texture[6], 2D;
#endif
SGE tmp.x, tex.x, tmp.y;
MAD shd.x, tmp.x, 0.25, shd.x;
MOV uv, suv;
MAD uv.xy, shadowmapOffset[1], fragment.texcoord[6].w, uv;
#if HW_SHADOWMAP_READY
TXP tex, uv, texture[6], SHADOW2D;
#else
TXP tex, uv, texture[6], 2D;
#endif
SGE tmp.x, tex.x, tmp.y;
MAD shd.x, tmp.x, 0.25, shd.x;
MOV uv, suv;
MAD uv.xy, shadowmapOffset[2], fragment.texcoord[6].w, uv;
#if HW_SHADOWMAP_READY
TXP tex, uv, texture[6], SHADOW2D;
#else
TXP tex, uv, texture[6], 2D;
#endif
SGE tmp.x, tex.x, tmp.y;
MAD shd.x, tmp.x, 0.25, shd.x;
MOV uv, suv;
MAD uv.xy, shadowmapOffset[3], fragment.texcoord[6].w, uv;
#if HW_SHADOWMAP_READY
TXP tex, uv, texture[6], SHADOW2D;
#else
TXP tex, uv, texture[6], 2D;
#endif
SGE tmp.x, tex.x, tmp.y;
MAD shd.x, tmp.x, 0.25, shd.x;
#else
#if HW_SHADOWMAP_READY
TXP tex, suv, texture[6], SHADOW2D;
#else
TXP tex, suv, texture[6], 2D;
#endif
SGE shd.x, tex.x, tmp.y;
#endif
#endif
#if NEED_N
#if NORMAL_MAP
#if NORMAL_MAP_UV_1
MOV uv, fragment.texcoord[0].zwzw;
#else
MOV uv, fragment.texcoord[0];
#endif
TEX n, uv, texture[2], 2D;
MAD n.xyz, n, 2, -1;
#if INPUT_T
MOV t, fragment.texcoord[5];
DP3 tmp.w, t, t;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL t.xyz, t, tmp.w;
MOV b, fragment.texcoord[2];
DP3 tmp.w, b, b;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL b.xyz, b, tmp.w;
MUL tmp.xyz, t, n.x;
MAD tmp.xyz, b, n.z, tmp;
XPD b.xyz, b, t;
MUL b.xyz, b, fragment.texcoord[5].w;
MAD n.xyz, b, n.y, tmp;
#endif
#elif INPUT_N
MOV n, fragment.texcoord[2];
#else
MOV n, {0, 0, 1, 0};
#endif
DP3 tmp.w, n, n;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL n.xyz, n, tmp.w;
#endif
#if NEED_L
#if INPUT_L
MOV l, fragment.texcoord[5];
#else
MOV l, lightVec;
#endif
DP3 tmp.w, l, l;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL l.xyz, l, tmp.w;
#endif
#if NEED_E
#if INPUT_E
MOV e, fragment.texcoord[1];
#else
MOV e, {0, 0, 1, 0};
#endif
DP3 tmp.w, e, e;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL e.xyz, e, tmp.w;
#endif
#if FRESNEL_HERE
# F = min + range x (1 - N.E) ^ FRESNEL_ORDER
DP3_SAT tmp.x, n, e;
SUB tmp.x, 1, tmp.x;
MOV tmp.y, 1;
#if FRESNEL_ORDER >= 1
MUL tmp.y, tmp.y, tmp.x;
#endif
#if FRESNEL_ORDER >= 2
MUL tmp.y, tmp.y, tmp.x;
#endif
#if FRESNEL_ORDER >= 3
MUL tmp.y, tmp.y, tmp.x;
#endif
#if FRESNEL_ORDER >= 4
MUL tmp.y, tmp.y, tmp.x;
#endif
#if FRESNEL_ORDER >= 5
MUL tmp.y, tmp.y, tmp.x;
#endif
#if FRESNEL_ORDER >= 6
MUL tmp.y, tmp.y, tmp.x;
#endif
#if FRESNEL_ORDER >= 7
MUL tmp.y, tmp.y, tmp.x;
#endif
#if FRESNEL_ORDER >= 8
MUL tmp.y, tmp.y, tmp.x;
#endif
MAD fr.x, tmp.y, fresnel.y, fresnel.x;
#endif
MOV diff, 1;
#if ILLUMINATION_MAP
#if ILLUMINATION_MAP_UV_1
MOV uv, fragment.texcoord[0].zwzw;
#else
MOV uv, fragment.texcoord[0];
#endif
TEX diff, uv, texture[1], 2D;
#elif LAMBERT
#if LAMBERT_N
DP3_SAT tmp.x, n, l;
#elif INPUT_NL
MOV tmp.x, fragment.texcoord[2].w;
#else
MOV tmp.x, 1;
#endif
MUL tmp.x, tmp.x, shd.x;
MAD diff.xyz, lightColor, tmp.x, ambient;
#endif
#if DIFFUSE_ENV
TEX tex, n, texture[4], CUBE;
ADD diff.xyz, diff, tex;
#endif
MUL col.xyz, col, diff;
#if PHONG
#if INPUT_H
MOV h, fragment.texcoord[3];
DP3 tmp.w, h, h;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL h.xyz, h, tmp.w;
#else
MOV h, l;
#endif
DP3_SAT tmp.x, n, h;
POW tmp.x, tmp.x, directSpecular.w;
MUL tmp.x, tmp.x, shd.x;
MUL spec.xyz, directSpecular, tmp.x;
MUL spec.xyz, spec, lightColor;
#if SPECULAR_MAP
#if SPECULAR_MAP_UV_1
MOV uv, fragment.texcoord[0].zwzw;
#else
MOV uv, fragment.texcoord[0];
#endif
TEX tex, uv, texture[3], 2D;
MUL spec.xyz, spec, tex;
#endif
#if DIRECT_FRESNEL
MUL spec.xyz, spec, fr.x;
#endif
ADD col.xyz, col, spec;
#endif
#if SPECULAR_ENV
#if INPUT_R
MOV r, fragment.texcoord[4];
#else
DP3 tmp.x, n, e;
MUL r.xyz, n, tmp.x;
MAD r.xyz, r, 2, -e;
#endif
TEX r, r, texture[5], CUBE;
MUL r.xyz, r, indirectSpecular;
#if SPECULAR_MAP
#if SPECULAR_MAP_UV_1
MOV uv, fragment.texcoord[0].zwzw;
#else
MOV uv, fragment.texcoord[0];
#endif
TEX tex, uv, texture[3], 2D;
MUL r.xyz, r, tex;
#endif
#if INDIRECT_FRESNEL && INPUT_INDIRECT_FRESNEL
MUL r.xyz, r, fragment.texcoord[1].w;
#elif INDIRECT_FRESNEL
MUL r.xyz, r, fr.x;
#endif
ADD col.xyz, col, r;
#endif
#if READ_PROJECTION_SHADOW
TXP tex, fragment.texcoord[7], texture[7], 2D;
MUL col.xyz, col, tex;
#endif
#if READ_PLANAR_SHADOW
# The planar pass adds up the shadows' strength over black.
TXP tex, fragment.texcoord[7], texture[8], 2D;
SUB tex.xyz, 1, tex;
MUL col.xyz, col, tex;
#endif
#if WRITE_GLARE && CONSTANT_GLARE
MOV col.w, glareValue.x;
#elif WRITE_GLARE
MOV col.w, 0;
#endif
MOV result.color, col;
#endif
END
