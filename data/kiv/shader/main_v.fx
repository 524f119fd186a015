// main_v.fx: the vertex program of the main shader, in ARB assembly. The
// block of "#define" lines in front of this text picks the variant: which
// vertex inputs are read, how many palette matrices skin a vertex, and
// which values are passed on to the pixel program:
//   texcoord[0] UV set 0 (xy) and 1 (zw)   texcoord[1] E, w indirect Fresnel
//   texcoord[2] N, w N.L                   texcoord[3] H, w depth
//   texcoord[4] R                          texcoord[5] L or the tangent T
//   texcoord[6] shadow-map UV              texcoord[7] screen UV
//   color       vertex colour or the planar-shadow colour
// E, H and L are in tangent space when a normal map is lit without an
// environment map (OUTPUT_L), else in world space.
!!ARBvp1.0
#if VERTEX_BLEND >= 2
#define SKIN (1)
#else
#define SKIN (0)
#endif
#if NORMAL_MAP && OUTPUT_L
#define TANGENT_SPACE (1)
#else
#define TANGENT_SPACE (0)
#endif
#if OUTPUT_E || OUTPUT_H || OUTPUT_R || OUTPUT_INDIRECT_FRESNEL
#define NEED_EYE (1)
#else
#define NEED_EYE (0)
#endif
#if OUTPUT_H || OUTPUT_L || OUTPUT_NL
#define NEED_LIGHT (1)
#else
#define NEED_LIGHT (0)
#endif
#if OUTPUT_N || OUTPUT_NL || OUTPUT_R || OUTPUT_INDIRECT_FRESNEL || OUTPUT_T || TANGENT_SPACE
#define NEED_NORMAL (1)
#else
#define NEED_NORMAL (0)
#endif
#if NORMAL_MAP && (OUTPUT_T || TANGENT_SPACE)
#define NEED_TANGENT (1)
#else
#define NEED_TANGENT (0)
#endif
#if NEED_EYE || OUTPUT_DEPTH || OUTPUT_SHADOW_UV
#define NEED_WPOS (1)
#else
#define NEED_WPOS (0)
#endif
#var float3 _p : $vin.ATTR0 : ATTR0 : 0 : 1
#var float4x4 g_transform_mat :  : c[0], 4 : -1 : 1
#if NEED_NORMAL && HAVE_NORMAL
#var float3 _n : $vin.ATTR2 : ATTR2 : 1 : 1
#endif
#if NEED_TANGENT
#var float4 _t : $vin.ATTR6 : ATTR6 : 2 : 1
#endif
#if VERTEX_COLOR && !OUTPUT_PLANAR_SHADOW
#var float4 _c : $vin.ATTR3 : ATTR3 : 3 : 1
#endif
#if USE_UV_0
#var float2 _uv0 : $vin.ATTR8 : ATTR8 : 4 : 1
#endif
#if USE_UV_1
#var float2 _uv1 : $vin.ATTR9 : ATTR9 : 5 : 1
#endif
#if SKIN
#var float4 _vb0 : $vin.ATTR1 : ATTR1 : 6 : 1
#var float4 g_vb_mat[0] :  : c[17], 192 : -1 : 1
#endif
#if VERTEX_BLEND >= 3
#var float4 _vb1 : $vin.ATTR7 : ATTR7 : 7 : 1
#endif
#if NEED_WPOS || NEED_NORMAL
#var float4x4 g_world_mat :  : c[4], 4 : -1 : 1
#endif
#if OUTPUT_SHADOW_UV
#var float4x4 g_shadow_tex_mat :  : c[8], 4 : -1 : 1
#endif
#if OUTPUT_DEPTH
#var float4 g_depth_vector :  : c[12] : -1 : 1
#endif
#if NEED_EYE
#var float3 g_eye_pos :  : c[13] : -1 : 1
#endif
#if NEED_LIGHT
#var float3 g_light_vec :  : c[14] : -1 : 1
#endif
#if OUTPUT_INDIRECT_FRESNEL
#var float2 g_fresnel_const :  : c[15] : -1 : 1
#endif
#if OUTPUT_PLANAR_SHADOW
#var float4 g_planar_shadow_color :  : c[16] : -1 : 1
#endif
ATTRIB iPos = vertex.attrib[0];
ATTRIB iVb0 = vertex.attrib[1];
ATTRIB iNrm = vertex.attrib[2];
ATTRIB iCol = vertex.attrib[3];
ATTRIB iTng = vertex.attrib[6];
ATTRIB iVb1 = vertex.attrib[7];
ATTRIB iUv0 = vertex.attrib[8];
ATTRIB iUv1 = vertex.attrib[9];
PARAM transform[4] = { program.local[0..3] };
PARAM world[4] = { program.local[4..7] };
PARAM shadowTex[4] = { program.local[8..11] };
PARAM depthVector = program.local[12];
PARAM eyePos = program.local[13];
PARAM lightVec = program.local[14];
PARAM fresnel = program.local[15];
PARAM planarShadowColor = program.local[16];
TEMP pos, nrm, tng, wpos, wnrm, wtng, bnm, eye, lgt, hlf, tmp, clip;
#if SKIN
PARAM vb[192] = { program.local[17..208] };
ADDRESS a0;
TEMP idx;
# Skinning: a blend word holds index bytes y and w with weight bytes z and
# x; the matrix of index k is the palette's rows 3k to 3k + 2.
MAD idx, iVb0, 765, 0.5;
ARL a0.x, idx.y;
DP4 tmp.x, vb[a0.x], iPos;
DP4 tmp.y, vb[a0.x + 1], iPos;
DP4 tmp.z, vb[a0.x + 2], iPos;
MUL pos.xyz, tmp, iVb0.z;
#if NEED_NORMAL && HAVE_NORMAL
DP3 tmp.x, vb[a0.x], iNrm;
DP3 tmp.y, vb[a0.x + 1], iNrm;
DP3 tmp.z, vb[a0.x + 2], iNrm;
MUL nrm.xyz, tmp, iVb0.z;
#endif
#if NEED_TANGENT
DP3 tmp.x, vb[a0.x], iTng;
DP3 tmp.y, vb[a0.x + 1], iTng;
DP3 tmp.z, vb[a0.x + 2], iTng;
MUL tng.xyz, tmp, iVb0.z;
#endif
ARL a0.x, idx.w;
DP4 tmp.x, vb[a0.x], iPos;
DP4 tmp.y, vb[a0.x + 1], iPos;
DP4 tmp.z, vb[a0.x + 2], iPos;
MAD pos.xyz, tmp, iVb0.x, pos;
#if NEED_NORMAL && HAVE_NORMAL
DP3 tmp.x, vb[a0.x], iNrm;
DP3 tmp.y, vb[a0.x + 1], iNrm;
DP3 tmp.z, vb[a0.x + 2], iNrm;
MAD nrm.xyz, tmp, iVb0.x, nrm;
#endif
#if NEED_TANGENT
DP3 tmp.x, vb[a0.x], iTng;
DP3 tmp.y, vb[a0.x + 1], iTng;
DP3 tmp.z, vb[a0.x + 2], iTng;
MAD tng.xyz, tmp, iVb0.x, tng;
#endif
#if VERTEX_BLEND >= 3
MAD idx, iVb1, 765, 0.5;
ARL a0.x, idx.y;
DP4 tmp.x, vb[a0.x], iPos;
DP4 tmp.y, vb[a0.x + 1], iPos;
DP4 tmp.z, vb[a0.x + 2], iPos;
MAD pos.xyz, tmp, iVb1.z, pos;
#if NEED_NORMAL && HAVE_NORMAL
DP3 tmp.x, vb[a0.x], iNrm;
DP3 tmp.y, vb[a0.x + 1], iNrm;
DP3 tmp.z, vb[a0.x + 2], iNrm;
MAD nrm.xyz, tmp, iVb1.z, nrm;
#endif
#if NEED_TANGENT
DP3 tmp.x, vb[a0.x], iTng;
DP3 tmp.y, vb[a0.x + 1], iTng;
DP3 tmp.z, vb[a0.x + 2], iTng;
MAD tng.xyz, tmp, iVb1.z, tng;
#endif
#endif
#if VERTEX_BLEND >= 4
ARL a0.x, idx.w;
DP4 tmp.x, vb[a0.x], iPos;
DP4 tmp.y, vb[a0.x + 1], iPos;
DP4 tmp.z, vb[a0.x + 2], iPos;
MAD pos.xyz, tmp, iVb1.x, pos;
#if NEED_NORMAL && HAVE_NORMAL
DP3 tmp.x, vb[a0.x], iNrm;
DP3 tmp.y, vb[a0.x + 1], iNrm;
DP3 tmp.z, vb[a0.x + 2], iNrm;
MAD nrm.xyz, tmp, iVb1.x, nrm;
#endif
#if NEED_TANGENT
DP3 tmp.x, vb[a0.x], iTng;
DP3 tmp.y, vb[a0.x + 1], iTng;
DP3 tmp.z, vb[a0.x + 2], iTng;
MAD tng.xyz, tmp, iVb1.x, tng;
#endif
#endif
MOV pos.w, 1;
#else
MOV pos, iPos;
#if NEED_NORMAL && HAVE_NORMAL
MOV nrm, iNrm;
#endif
#if NEED_TANGENT
MOV tng, iTng;
#endif
#endif
#if NEED_NORMAL && !HAVE_NORMAL
MOV nrm, {0, 0, 1, 0};
#endif
DP4 clip.x, transform[0], pos;
DP4 clip.y, transform[1], pos;
DP4 clip.z, transform[2], pos;
DP4 clip.w, transform[3], pos;
MOV result.position, clip;
#if NEED_WPOS
DP4 wpos.x, world[0], pos;
DP4 wpos.y, world[1], pos;
DP4 wpos.z, world[2], pos;
MOV wpos.w, 1;
#endif
#if NEED_NORMAL
DP3 wnrm.x, world[0], nrm;
DP3 wnrm.y, world[1], nrm;
DP3 wnrm.z, world[2], nrm;
DP3 tmp.w, wnrm, wnrm;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL wnrm.xyz, wnrm, tmp.w;
#endif
#if NEED_TANGENT
DP3 wtng.x, world[0], tng;
DP3 wtng.y, world[1], tng;
DP3 wtng.z, world[2], tng;
DP3 tmp.w, wtng, wtng;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL wtng.xyz, wtng, tmp.w;
#if TANGENT_ORTHOGONALIZATION
DP3 tmp.x, wnrm, wtng;
MAD wtng.xyz, -wnrm, tmp.x, wtng;
DP3 tmp.w, wtng, wtng;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL wtng.xyz, wtng, tmp.w;
#endif
MOV wtng.w, iTng.w;
XPD bnm.xyz, wnrm, wtng;
MUL bnm.xyz, bnm, iTng.w;
#endif
#if NEED_EYE
SUB eye.xyz, eyePos, wpos;
DP3 tmp.w, eye, eye;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL eye.xyz, eye, tmp.w;
#endif
#if NEED_LIGHT
MOV lgt, lightVec;
DP3 tmp.w, lgt, lgt;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL lgt.xyz, lgt, tmp.w;
#endif
#if OUTPUT_H
ADD hlf.xyz, eye, lgt;
DP3 tmp.w, hlf, hlf;
MAX tmp.w, tmp.w, 0.000001;
RSQ tmp.w, tmp.w;
MUL hlf.xyz, hlf, tmp.w;
#endif
#if USE_UV_0
MOV result.texcoord[0].xy, iUv0;
#endif
#if USE_UV_1
MOV result.texcoord[0].zw, iUv1.xxxy;
#endif
#if TANGENT_SPACE
#if OUTPUT_E
DP3 result.texcoord[1].x, wtng, eye;
DP3 result.texcoord[1].y, bnm, eye;
DP3 result.texcoord[1].z, wnrm, eye;
#endif
#if OUTPUT_H
DP3 result.texcoord[3].x, wtng, hlf;
DP3 result.texcoord[3].y, bnm, hlf;
DP3 result.texcoord[3].z, wnrm, hlf;
#endif
DP3 result.texcoord[5].x, wtng, lgt;
DP3 result.texcoord[5].y, bnm, lgt;
DP3 result.texcoord[5].z, wnrm, lgt;
#else
#if OUTPUT_E
MOV result.texcoord[1].xyz, eye;
#endif
#if OUTPUT_H
MOV result.texcoord[3].xyz, hlf;
#endif
#if OUTPUT_L
MOV result.texcoord[5].xyz, lgt;
#endif
#endif
#if OUTPUT_N
MOV result.texcoord[2].xyz, wnrm;
#endif
#if OUTPUT_NL
DP3 tmp.x, wnrm, lgt;
MAX result.texcoord[2].w, tmp.x, 0;
#endif
#if OUTPUT_R
DP3 tmp.x, wnrm, eye;
MUL tmp.xyz, wnrm, tmp.x;
MAD result.texcoord[4].xyz, tmp, 2, -eye;
#endif
#if OUTPUT_T && NEED_TANGENT
MOV result.texcoord[5], wtng;
#endif
#if OUTPUT_INDIRECT_FRESNEL
# F = min + range x (1 - N.E) ^ FRESNEL_ORDER
DP3 tmp.x, wnrm, eye;
MAX tmp.x, tmp.x, 0;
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
MAD result.texcoord[1].w, tmp.y, fresnel.y, fresnel.x;
#endif
#if OUTPUT_DEPTH
DP4 result.texcoord[3].w, depthVector, wpos;
#endif
#if OUTPUT_SHADOW_UV
DP4 result.texcoord[6].x, shadowTex[0], wpos;
DP4 result.texcoord[6].y, shadowTex[1], wpos;
DP4 result.texcoord[6].z, shadowTex[2], wpos;
DP4 result.texcoord[6].w, shadowTex[3], wpos;
#endif
#if OUTPUT_SCREEN_UV
MUL tmp.xy, clip, 0.5;
MAD result.texcoord[7].xy, clip.w, 0.5, tmp;
MOV result.texcoord[7].z, 0;
MOV result.texcoord[7].w, clip.w;
#endif
#if OUTPUT_PLANAR_SHADOW
MOV result.color, planarShadowColor;
#elif VERTEX_COLOR
MOV result.color, iCol;
#else
MOV result.color, {1, 1, 1, 1};
#endif
END
