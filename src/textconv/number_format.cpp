// Number formatting: the DigitString by the scaled threshold rule, number
// pictures, the general form and the console text. Loading the settings
// from the system is the platform's (posix_country.cpp, windows_country.cpp).
#include "textconv/number_format.h"

#include <cmath>
#include <cstring>

#include "textconv/arithmetic.h"
#include "textconv/decimal_digits.h"
#include "textconv/date_time.h"
#include "textconv/error_code.h"

namespace {

// 10^k as the nearest extended value, for every k the scaling of a double
// can ask for (the decimal exponent of a nonzero double lies in -323..309).
constexpr int kMinPowerOfTen = -330;
constexpr int kMaxPowerOfTen = 330;
constexpr Extended kPowersOfTen[kMaxPowerOfTen - kMinPowerOfTen + 1] = {
    0xD953E8624B85DD79p-1160L,  // 1e-330
    0x87D4713D6F33AA6Cp-1156L,  // 1e-329
    0xA9C98D8CCB009506p-1153L,  // 1e-328
    0xD43BF0EFFDC0BA48p-1150L,  // 1e-327
    0x84A57695FE98746Dp-1146L,  // 1e-326
    0xA5CED43B7E3E9188p-1143L,  // 1e-325
    0xCF42894A5DCE35EAp-1140L,  // 1e-324
    0x818995CE7AA0E1B2p-1136L,  // 1e-323
    0xA1EBFB4219491A1Fp-1133L,  // 1e-322
    0xCA66FA129F9B60A7p-1130L,  // 1e-321
    0xFD00B897478238D1p-1127L,  // 1e-320
    0x9E20735E8CB16382p-1123L,  // 1e-319
    0xC5A890362FDDBC63p-1120L,  // 1e-318
    0xF712B443BBD52B7Cp-1117L,  // 1e-317
    0x9A6BB0AA55653B2Dp-1113L,  // 1e-316
    0xC1069CD4EABE89F9p-1110L,  // 1e-315
    0xF148440A256E2C77p-1107L,  // 1e-314
    0x96CD2A865764DBCAp-1103L,  // 1e-313
    0xBC807527ED3E12BDp-1100L,  // 1e-312
    0xEBA09271E88D976Cp-1097L,  // 1e-311
    0x93445B8731587EA3p-1093L,  // 1e-310
    0xB8157268FDAE9E4Cp-1090L,  // 1e-309
    0xE61ACF033D1A45DFp-1087L,  // 1e-308
    0x8FD0C16206306BACp-1083L,  // 1e-307
    0xB3C4F1BA87BC8697p-1080L,  // 1e-306
    0xE0B62E2929ABA83Cp-1077L,  // 1e-305
    0x8C71DCD9BA0B4926p-1073L,  // 1e-304
    0xAF8E5410288E1B6Fp-1070L,  // 1e-303
    0xDB71E91432B1A24Bp-1067L,  // 1e-302
    0x892731AC9FAF056Fp-1063L,  // 1e-301
    0xAB70FE17C79AC6CAp-1060L,  // 1e-300
    0xD64D3D9DB981787Dp-1057L,  // 1e-299
    0x85F0468293F0EB4Ep-1053L,  // 1e-298
    0xA76C582338ED2622p-1050L,  // 1e-297
    0xD1476E2C07286FAAp-1047L,  // 1e-296
    0x82CCA4DB847945CAp-1043L,  // 1e-295
    0xA37FCE126597973Dp-1040L,  // 1e-294
    0xCC5FC196FEFD7D0Cp-1037L,  // 1e-293
    0xFF77B1FCBEBCDC4Fp-1034L,  // 1e-292
    0x9FAACF3DF73609B1p-1030L,  // 1e-291
    0xC795830D75038C1Ep-1027L,  // 1e-290
    0xF97AE3D0D2446F25p-1024L,  // 1e-289
    0x9BECCE62836AC577p-1020L,  // 1e-288
    0xC2E801FB244576D5p-1017L,  // 1e-287
    0xF3A20279ED56D48Ap-1014L,  // 1e-286
    0x9845418C345644D7p-1010L,  // 1e-285
    0xBE5691EF416BD60Cp-1007L,  // 1e-284
    0xEDEC366B11C6CB8Fp-1004L,  // 1e-283
    0x94B3A202EB1C3F39p-1000L,  // 1e-282
    0xB9E08A83A5E34F08p-997L,  // 1e-281
    0xE858AD248F5C22CAp-994L,  // 1e-280
    0x91376C36D99995BEp-990L,  // 1e-279
    0xB58547448FFFFB2Ep-987L,  // 1e-278
    0xE2E69915B3FFF9F9p-984L,  // 1e-277
    0x8DD01FAD907FFC3Cp-980L,  // 1e-276
    0xB1442798F49FFB4Bp-977L,  // 1e-275
    0xDD95317F31C7FA1Dp-974L,  // 1e-274
    0x8A7D3EEF7F1CFC52p-970L,  // 1e-273
    0xAD1C8EAB5EE43B67p-967L,  // 1e-272
    0xD863B256369D4A41p-964L,  // 1e-271
    0x873E4F75E2224E68p-960L,  // 1e-270
    0xA90DE3535AAAE202p-957L,  // 1e-269
    0xD3515C2831559A83p-954L,  // 1e-268
    0x8412D9991ED58092p-950L,  // 1e-267
    0xA5178FFF668AE0B6p-947L,  // 1e-266
    0xCE5D73FF402D98E4p-944L,  // 1e-265
    0x80FA687F881C7F8Ep-940L,  // 1e-264
    0xA139029F6A239F72p-937L,  // 1e-263
    0xC987434744AC874Fp-934L,  // 1e-262
    0xFBE9141915D7A922p-931L,  // 1e-261
    0x9D71AC8FADA6C9B5p-927L,  // 1e-260
    0xC4CE17B399107C23p-924L,  // 1e-259
    0xF6019DA07F549B2Bp-921L,  // 1e-258
    0x99C102844F94E0FBp-917L,  // 1e-257
    0xC0314325637A193Ap-914L,  // 1e-256
    0xF03D93EEBC589F88p-911L,  // 1e-255
    0x96267C7535B763B5p-907L,  // 1e-254
    0xBBB01B9283253CA3p-904L,  // 1e-253
    0xEA9C227723EE8BCBp-901L,  // 1e-252
    0x92A1958A7675175Fp-897L,  // 1e-251
    0xB749FAED14125D37p-894L,  // 1e-250
    0xE51C79A85916F485p-891L,  // 1e-249
    0x8F31CC0937AE58D3p-887L,  // 1e-248
    0xB2FE3F0B8599EF08p-884L,  // 1e-247
    0xDFBDCECE67006AC9p-881L,  // 1e-246
    0x8BD6A141006042BEp-877L,  // 1e-245
    0xAECC49914078536Dp-874L,  // 1e-244
    0xDA7F5BF590966849p-871L,  // 1e-243
    0x888F99797A5E012Dp-867L,  // 1e-242
    0xAAB37FD7D8F58179p-864L,  // 1e-241
    0xD5605FCDCF32E1D7p-861L,  // 1e-240
    0x855C3BE0A17FCD26p-857L,  // 1e-239
    0xA6B34AD8C9DFC070p-854L,  // 1e-238
    0xD0601D8EFC57B08Cp-851L,  // 1e-237
    0x823C12795DB6CE57p-847L,  // 1e-236
    0xA2CB1717B52481EDp-844L,  // 1e-235
    0xCB7DDCDDA26DA269p-841L,  // 1e-234
    0xFE5D54150B090B03p-838L,  // 1e-233
    0x9EFA548D26E5A6E2p-834L,  // 1e-232
    0xC6B8E9B0709F109Ap-831L,  // 1e-231
    0xF867241C8CC6D4C1p-828L,  // 1e-230
    0x9B407691D7FC44F8p-824L,  // 1e-229
    0xC21094364DFB5637p-821L,  // 1e-228
    0xF294B943E17A2BC4p-818L,  // 1e-227
    0x979CF3CA6CEC5B5Bp-814L,  // 1e-226
    0xBD8430BD08277231p-811L,  // 1e-225
    0xECE53CEC4A314EBEp-808L,  // 1e-224
    0x940F4613AE5ED137p-804L,  // 1e-223
    0xB913179899F68584p-801L,  // 1e-222
    0xE757DD7EC07426E5p-798L,  // 1e-221
    0x9096EA6F3848984Fp-794L,  // 1e-220
    0xB4BCA50B065ABE63p-791L,  // 1e-219
    0xE1EBCE4DC7F16DFCp-788L,  // 1e-218
    0x8D3360F09CF6E4BDp-784L,  // 1e-217
    0xB080392CC4349DEDp-781L,  // 1e-216
    0xDCA04777F541C568p-778L,  // 1e-215
    0x89E42CAAF9491B61p-774L,  // 1e-214
    0xAC5D37D5B79B6239p-771L,  // 1e-213
    0xD77485CB25823AC7p-768L,  // 1e-212
    0x86A8D39EF77164BDp-764L,  // 1e-211
    0xA8530886B54DBDECp-761L,  // 1e-210
    0xD267CAA862A12D67p-758L,  // 1e-209
    0x8380DEA93DA4BC60p-754L,  // 1e-208
    0xA46116538D0DEB78p-751L,  // 1e-207
    0xCD795BE870516656p-748L,  // 1e-206
    0x806BD9714632DFF6p-744L,  // 1e-205
    0xA086CFCD97BF97F4p-741L,  // 1e-204
    0xC8A883C0FDAF7DF0p-738L,  // 1e-203
    0xFAD2A4B13D1B5D6Cp-735L,  // 1e-202
    0x9CC3A6EEC6311A64p-731L,  // 1e-201
    0xC3F490AA77BD60FDp-728L,  // 1e-200
    0xF4F1B4D515ACB93Cp-725L,  // 1e-199
    0x991711052D8BF3C5p-721L,  // 1e-198
    0xBF5CD54678EEF0B7p-718L,  // 1e-197
    0xEF340A98172AACE5p-715L,  // 1e-196
    0x9580869F0E7AAC0Fp-711L,  // 1e-195
    0xBAE0A846D2195713p-708L,  // 1e-194
    0xE998D258869FACD7p-705L,  // 1e-193
    0x91FF83775423CC06p-701L,  // 1e-192
    0xB67F6455292CBF08p-698L,  // 1e-191
    0xE41F3D6A7377EECAp-695L,  // 1e-190
    0x8E938662882AF53Ep-691L,  // 1e-189
    0xB23867FB2A35B28Ep-688L,  // 1e-188
    0xDEC681F9F4C31F31p-685L,  // 1e-187
    0x8B3C113C38F9F37Fp-681L,  // 1e-186
    0xAE0B158B4738705Fp-678L,  // 1e-185
    0xD98DDAEE19068C76p-675L,  // 1e-184
    0x87F8A8D4CFA417CAp-671L,  // 1e-183
    0xA9F6D30A038D1DBCp-668L,  // 1e-182
    0xD47487CC8470652Bp-665L,  // 1e-181
    0x84C8D4DFD2C63F3Bp-661L,  // 1e-180
    0xA5FB0A17C777CF0Ap-658L,  // 1e-179
    0xCF79CC9DB955C2CCp-655L,  // 1e-178
    0x81AC1FE293D599C0p-651L,  // 1e-177
    0xA21727DB38CB0030p-648L,  // 1e-176
    0xCA9CF1D206FDC03Cp-645L,  // 1e-175
    0xFD442E4688BD304Bp-642L,  // 1e-174
    0x9E4A9CEC15763E2Fp-638L,  // 1e-173
    0xC5DD44271AD3CDBAp-635L,  // 1e-172
    0xF7549530E188C129p-632L,  // 1e-171
    0x9A94DD3E8CF578BAp-628L,  // 1e-170
    0xC13A148E3032D6E8p-625L,  // 1e-169
    0xF18899B1BC3F8CA2p-622L,  // 1e-168
    0x96F5600F15A7B7E5p-618L,  // 1e-167
    0xBCB2B812DB11A5DEp-615L,  // 1e-166
    0xEBDF661791D60F56p-612L,  // 1e-165
    0x936B9FCEBB25C996p-608L,  // 1e-164
    0xB84687C269EF3BFBp-605L,  // 1e-163
    0xE65829B3046B0AFAp-602L,  // 1e-162
    0x8FF71A0FE2C2E6DCp-598L,  // 1e-161
    0xB3F4E093DB73A093p-595L,  // 1e-160
    0xE0F218B8D25088B8p-592L,  // 1e-159
    0x8C974F7383725573p-588L,  // 1e-158
    0xAFBD2350644EEAD0p-585L,  // 1e-157
    0xDBAC6C247D62A584p-582L,  // 1e-156
    0x894BC396CE5DA772p-578L,  // 1e-155
    0xAB9EB47C81F5114Fp-575L,  // 1e-154
    0xD686619BA27255A3p-572L,  // 1e-153
    0x8613FD0145877586p-568L,  // 1e-152
    0xA798FC4196E952E7p-565L,  // 1e-151
    0xD17F3B51FCA3A7A1p-562L,  // 1e-150
    0x82EF85133DE648C5p-558L,  // 1e-149
    0xA3AB66580D5FDAF6p-555L,  // 1e-148
    0xCC963FEE10B7D1B3p-552L,  // 1e-147
    0xFFBBCFE994E5C620p-549L,  // 1e-146
    0x9FD561F1FD0F9BD4p-545L,  // 1e-145
    0xC7CABA6E7C5382C9p-542L,  // 1e-144
    0xF9BD690A1B68637Bp-539L,  // 1e-143
    0x9C1661A651213E2Dp-535L,  // 1e-142
    0xC31BFA0FE5698DB8p-532L,  // 1e-141
    0xF3E2F893DEC3F126p-529L,  // 1e-140
    0x986DDB5C6B3A76B8p-525L,  // 1e-139
    0xBE89523386091466p-522L,  // 1e-138
    0xEE2BA6C0678B597Fp-519L,  // 1e-137
    0x94DB483840B717F0p-515L,  // 1e-136
    0xBA121A4650E4DDECp-512L,  // 1e-135
    0xE896A0D7E51E1566p-509L,  // 1e-134
    0x915E2486EF32CD60p-505L,  // 1e-133
    0xB5B5ADA8AAFF80B8p-502L,  // 1e-132
    0xE3231912D5BF60E6p-499L,  // 1e-131
    0x8DF5EFABC5979C90p-495L,  // 1e-130
    0xB1736B96B6FD83B4p-492L,  // 1e-129
    0xDDD0467C64BCE4A1p-489L,  // 1e-128
    0x8AA22C0DBEF60EE4p-485L,  // 1e-127
    0xAD4AB7112EB3929Ep-482L,  // 1e-126
    0xD89D64D57A607745p-479L,  // 1e-125
    0x87625F056C7C4A8Bp-475L,  // 1e-124
    0xA93AF6C6C79B5D2Ep-472L,  // 1e-123
    0xD389B47879823479p-469L,  // 1e-122
    0x843610CB4BF160CCp-465L,  // 1e-121
    0xA54394FE1EEDB8FFp-462L,  // 1e-120
    0xCE947A3DA6A9273Ep-459L,  // 1e-119
    0x811CCC668829B887p-455L,  // 1e-118
    0xA163FF802A3426A9p-452L,  // 1e-117
    0xC9BCFF6034C13053p-449L,  // 1e-116
    0xFC2C3F3841F17C68p-446L,  // 1e-115
    0x9D9BA7832936EDC1p-442L,  // 1e-114
    0xC5029163F384A931p-439L,  // 1e-113
    0xF64335BCF065D37Dp-436L,  // 1e-112
    0x99EA0196163FA42Ep-432L,  // 1e-111
    0xC06481FB9BCF8D3Ap-429L,  // 1e-110
    0xF07DA27A82C37088p-426L,  // 1e-109
    0x964E858C91BA2655p-422L,  // 1e-108
    0xBBE226EFB628AFEBp-419L,  // 1e-107
    0xEADAB0ABA3B2DBE5p-416L,  // 1e-106
    0x92C8AE6B464FC96Fp-412L,  // 1e-105
    0xB77ADA0617E3BBCBp-409L,  // 1e-104
    0xE55990879DDCAABEp-406L,  // 1e-103
    0x8F57FA54C2A9EAB7p-402L,  // 1e-102
    0xB32DF8E9F3546564p-399L,  // 1e-101
    0xDFF9772470297EBDp-396L,  // 1e-100
    0x8BFBEA76C619EF36p-392L,  // 1e-99
    0xAEFAE51477A06B04p-389L,  // 1e-98
    0xDAB99E59958885C5p-386L,  // 1e-97
    0x88B402F7FD75539Bp-382L,  // 1e-96
    0xAAE103B5FCD2A882p-379L,  // 1e-95
    0xD59944A37C0752A2p-376L,  // 1e-94
    0x857FCAE62D8493A5p-372L,  // 1e-93
    0xA6DFBD9FB8E5B88Fp-369L,  // 1e-92
    0xD097AD07A71F26B2p-366L,  // 1e-91
    0x825ECC24C8737830p-362L,  // 1e-90
    0xA2F67F2DFA90563Bp-359L,  // 1e-89
    0xCBB41EF979346BCAp-356L,  // 1e-88
    0xFEA126B7D78186BDp-353L,  // 1e-87
    0x9F24B832E6B0F436p-349L,  // 1e-86
    0xC6EDE63FA05D3144p-346L,  // 1e-85
    0xF8A95FCF88747D94p-343L,  // 1e-84
    0x9B69DBE1B548CE7Dp-339L,  // 1e-83
    0xC24452DA229B021Cp-336L,  // 1e-82
    0xF2D56790AB41C2A3p-333L,  // 1e-81
    0x97C560BA6B0919A6p-329L,  // 1e-80
    0xBDB6B8E905CB600Fp-326L,  // 1e-79
    0xED246723473E3813p-323L,  // 1e-78
    0x9436C0760C86E30Cp-319L,  // 1e-77
    0xB94470938FA89BCFp-316L,  // 1e-76
    0xE7958CB87392C2C3p-313L,  // 1e-75
    0x90BD77F3483BB9BAp-309L,  // 1e-74
    0xB4ECD5F01A4AA828p-306L,  // 1e-73
    0xE2280B6C20DD5232p-303L,  // 1e-72
    0x8D590723948A535Fp-299L,  // 1e-71
    0xB0AF48EC79ACE837p-296L,  // 1e-70
    0xDCDB1B2798182245p-293L,  // 1e-69
    0x8A08F0F8BF0F156Bp-289L,  // 1e-68
    0xAC8B2D36EED2DAC6p-286L,  // 1e-67
    0xD7ADF884AA879177p-283L,  // 1e-66
    0x86CCBB52EA94BAEBp-279L,  // 1e-65
    0xA87FEA27A539E9A5p-276L,  // 1e-64
    0xD29FE4B18E88640Fp-273L,  // 1e-63
    0x83A3EEEEF9153E89p-269L,  // 1e-62
    0xA48CEAAAB75A8E2Bp-266L,  // 1e-61
    0xCDB02555653131B6p-263L,  // 1e-60
    0x808E17555F3EBF12p-259L,  // 1e-59
    0xA0B19D2AB70E6ED6p-256L,  // 1e-58
    0xC8DE047564D20A8Cp-253L,  // 1e-57
    0xFB158592BE068D2Fp-250L,  // 1e-56
    0x9CED737BB6C4183Dp-246L,  // 1e-55
    0xC428D05AA4751E4Dp-243L,  // 1e-54
    0xF53304714D9265E0p-240L,  // 1e-53
    0x993FE2C6D07B7FACp-236L,  // 1e-52
    0xBF8FDB78849A5F97p-233L,  // 1e-51
    0xEF73D256A5C0F77Dp-230L,  // 1e-50
    0x95A8637627989AAEp-226L,  // 1e-49
    0xBB127C53B17EC159p-223L,  // 1e-48
    0xE9D71B689DDE71B0p-220L,  // 1e-47
    0x9226712162AB070Ep-216L,  // 1e-46
    0xB6B00D69BB55C8D1p-213L,  // 1e-45
    0xE45C10C42A2B3B06p-210L,  // 1e-44
    0x8EB98A7A9A5B04E3p-206L,  // 1e-43
    0xB267ED1940F1C61Cp-203L,  // 1e-42
    0xDF01E85F912E37A3p-200L,  // 1e-41
    0x8B61313BBABCE2C6p-196L,  // 1e-40
    0xAE397D8AA96C1B78p-193L,  // 1e-39
    0xD9C7DCED53C72256p-190L,  // 1e-38
    0x881CEA14545C7575p-186L,  // 1e-37
    0xAA242499697392D3p-183L,  // 1e-36
    0xD4AD2DBFC3D07788p-180L,  // 1e-35
    0x84EC3C97DA624AB5p-176L,  // 1e-34
    0xA6274BBDD0FADD62p-173L,  // 1e-33
    0xCFB11EAD453994BAp-170L,  // 1e-32
    0x81CEB32C4B43FCF5p-166L,  // 1e-31
    0xA2425FF75E14FC32p-163L,  // 1e-30
    0xCAD2F7F5359A3B3Ep-160L,  // 1e-29
    0xFD87B5F28300CA0Ep-157L,  // 1e-28
    0x9E74D1B791E07E48p-153L,  // 1e-27
    0xC612062576589DDBp-150L,  // 1e-26
    0xF79687AED3EEC551p-147L,  // 1e-25
    0x9ABE14CD44753B53p-143L,  // 1e-24
    0xC16D9A0095928A27p-140L,  // 1e-23
    0xF1C90080BAF72CB1p-137L,  // 1e-22
    0x971DA05074DA7BEFp-133L,  // 1e-21
    0xBCE5086492111AEBp-130L,  // 1e-20
    0xEC1E4A7DB69561A5p-127L,  // 1e-19
    0x9392EE8E921D5D07p-123L,  // 1e-18
    0xB877AA3236A4B449p-120L,  // 1e-17
    0xE69594BEC44DE15Bp-117L,  // 1e-16
    0x901D7CF73AB0ACD9p-113L,  // 1e-15
    0xB424DC35095CD80Fp-110L,  // 1e-14
    0xE12E13424BB40E13p-107L,  // 1e-13
    0x8CBCCC096F5088CCp-103L,  // 1e-12
    0xAFEBFF0BCB24AAFFp-100L,  // 1e-11
    0xDBE6FECEBDEDD5BFp-97L,  // 1e-10
    0x89705F4136B4A597p-93L,  // 1e-9
    0xABCC77118461CEFDp-90L,  // 1e-8
    0xD6BF94D5E57A42BCp-87L,  // 1e-7
    0x8637BD05AF6C69B6p-83L,  // 1e-6
    0xA7C5AC471B478423p-80L,  // 1e-5
    0xD1B71758E219652Cp-77L,  // 1e-4
    0x83126E978D4FDF3Bp-73L,  // 1e-3
    0xA3D70A3D70A3D70Ap-70L,  // 1e-2
    0xCCCCCCCCCCCCCCCDp-67L,  // 1e-1
    0x8000000000000000p-63L,  // 1e0
    0xA000000000000000p-60L,  // 1e1
    0xC800000000000000p-57L,  // 1e2
    0xFA00000000000000p-54L,  // 1e3
    0x9C40000000000000p-50L,  // 1e4
    0xC350000000000000p-47L,  // 1e5
    0xF424000000000000p-44L,  // 1e6
    0x9896800000000000p-40L,  // 1e7
    0xBEBC200000000000p-37L,  // 1e8
    0xEE6B280000000000p-34L,  // 1e9
    0x9502F90000000000p-30L,  // 1e10
    0xBA43B74000000000p-27L,  // 1e11
    0xE8D4A51000000000p-24L,  // 1e12
    0x9184E72A00000000p-20L,  // 1e13
    0xB5E620F480000000p-17L,  // 1e14
    0xE35FA931A0000000p-14L,  // 1e15
    0x8E1BC9BF04000000p-10L,  // 1e16
    0xB1A2BC2EC5000000p-7L,  // 1e17
    0xDE0B6B3A76400000p-4L,  // 1e18
    0x8AC7230489E80000p+0L,  // 1e19
    0xAD78EBC5AC620000p+3L,  // 1e20
    0xD8D726B7177A8000p+6L,  // 1e21
    0x878678326EAC9000p+10L,  // 1e22
    0xA968163F0A57B400p+13L,  // 1e23
    0xD3C21BCECCEDA100p+16L,  // 1e24
    0x84595161401484A0p+20L,  // 1e25
    0xA56FA5B99019A5C8p+23L,  // 1e26
    0xCECB8F27F4200F3Ap+26L,  // 1e27
    0x813F3978F8940984p+30L,  // 1e28
    0xA18F07D736B90BE5p+33L,  // 1e29
    0xC9F2C9CD04674EDFp+36L,  // 1e30
    0xFC6F7C4045812296p+39L,  // 1e31
    0x9DC5ADA82B70B59Ep+43L,  // 1e32
    0xC5371912364CE305p+46L,  // 1e33
    0xF684DF56C3E01BC7p+49L,  // 1e34
    0x9A130B963A6C115Cp+53L,  // 1e35
    0xC097CE7BC90715B3p+56L,  // 1e36
    0xF0BDC21ABB48DB20p+59L,  // 1e37
    0x96769950B50D88F4p+63L,  // 1e38
    0xBC143FA4E250EB31p+66L,  // 1e39
    0xEB194F8E1AE525FDp+69L,  // 1e40
    0x92EFD1B8D0CF37BEp+73L,  // 1e41
    0xB7ABC627050305AEp+76L,  // 1e42
    0xE596B7B0C643C719p+79L,  // 1e43
    0x8F7E32CE7BEA5C70p+83L,  // 1e44
    0xB35DBF821AE4F38Cp+86L,  // 1e45
    0xE0352F62A19E306Fp+89L,  // 1e46
    0x8C213D9DA502DE45p+93L,  // 1e47
    0xAF298D050E4395D7p+96L,  // 1e48
    0xDAF3F04651D47B4Cp+99L,  // 1e49
    0x88D8762BF324CD10p+103L,  // 1e50
    0xAB0E93B6EFEE0054p+106L,  // 1e51
    0xD5D238A4ABE98068p+109L,  // 1e52
    0x85A36366EB71F041p+113L,  // 1e53
    0xA70C3C40A64E6C52p+116L,  // 1e54
    0xD0CF4B50CFE20766p+119L,  // 1e55
    0x82818F1281ED44A0p+123L,  // 1e56
    0xA321F2D7226895C8p+126L,  // 1e57
    0xCBEA6F8CEB02BB3Ap+129L,  // 1e58
    0xFEE50B7025C36A08p+132L,  // 1e59
    0x9F4F2726179A2245p+136L,  // 1e60
    0xC722F0EF9D80AAD6p+139L,  // 1e61
    0xF8EBAD2B84E0D58Cp+142L,  // 1e62
    0x9B934C3B330C8577p+146L,  // 1e63
    0xC2781F49FFCFA6D5p+149L,  // 1e64
    0xF316271C7FC3908Bp+152L,  // 1e65
    0x97EDD871CFDA3A57p+156L,  // 1e66
    0xBDE94E8E43D0C8ECp+159L,  // 1e67
    0xED63A231D4C4FB27p+162L,  // 1e68
    0x945E455F24FB1CF9p+166L,  // 1e69
    0xB975D6B6EE39E437p+169L,  // 1e70
    0xE7D34C64A9C85D44p+172L,  // 1e71
    0x90E40FBEEA1D3A4Bp+176L,  // 1e72
    0xB51D13AEA4A488DDp+179L,  // 1e73
    0xE264589A4DCDAB15p+182L,  // 1e74
    0x8D7EB76070A08AEDp+186L,  // 1e75
    0xB0DE65388CC8ADA8p+189L,  // 1e76
    0xDD15FE86AFFAD912p+192L,  // 1e77
    0x8A2DBF142DFCC7ABp+196L,  // 1e78
    0xACB92ED9397BF996p+199L,  // 1e79
    0xD7E77A8F87DAF7FCp+202L,  // 1e80
    0x86F0AC99B4E8DAFDp+206L,  // 1e81
    0xA8ACD7C0222311BDp+209L,  // 1e82
    0xD2D80DB02AABD62Cp+212L,  // 1e83
    0x83C7088E1AAB65DBp+216L,  // 1e84
    0xA4B8CAB1A1563F52p+219L,  // 1e85
    0xCDE6FD5E09ABCF27p+222L,  // 1e86
    0x80B05E5AC60B6178p+226L,  // 1e87
    0xA0DC75F1778E39D6p+229L,  // 1e88
    0xC913936DD571C84Cp+232L,  // 1e89
    0xFB5878494ACE3A5Fp+235L,  // 1e90
    0x9D174B2DCEC0E47Bp+239L,  // 1e91
    0xC45D1DF942711D9Ap+242L,  // 1e92
    0xF5746577930D6501p+245L,  // 1e93
    0x9968BF6ABBE85F20p+249L,  // 1e94
    0xBFC2EF456AE276E9p+252L,  // 1e95
    0xEFB3AB16C59B14A3p+255L,  // 1e96
    0x95D04AEE3B80ECE6p+259L,  // 1e97
    0xBB445DA9CA61281Fp+262L,  // 1e98
    0xEA1575143CF97227p+265L,  // 1e99
    0x924D692CA61BE758p+269L,  // 1e100
    0xB6E0C377CFA2E12Ep+272L,  // 1e101
    0xE498F455C38B997Ap+275L,  // 1e102
    0x8EDF98B59A373FECp+279L,  // 1e103
    0xB2977EE300C50FE7p+282L,  // 1e104
    0xDF3D5E9BC0F653E1p+285L,  // 1e105
    0x8B865B215899F46Dp+289L,  // 1e106
    0xAE67F1E9AEC07188p+292L,  // 1e107
    0xDA01EE641A708DEAp+295L,  // 1e108
    0x884134FE908658B2p+299L,  // 1e109
    0xAA51823E34A7EEDFp+302L,  // 1e110
    0xD4E5E2CDC1D1EA96p+305L,  // 1e111
    0x850FADC09923329Ep+309L,  // 1e112
    0xA6539930BF6BFF46p+312L,  // 1e113
    0xCFE87F7CEF46FF17p+315L,  // 1e114
    0x81F14FAE158C5F6Ep+319L,  // 1e115
    0xA26DA3999AEF774Ap+322L,  // 1e116
    0xCB090C8001AB551Cp+325L,  // 1e117
    0xFDCB4FA002162A63p+328L,  // 1e118
    0x9E9F11C4014DDA7Ep+332L,  // 1e119
    0xC646D63501A1511Ep+335L,  // 1e120
    0xF7D88BC24209A565p+338L,  // 1e121
    0x9AE757596946075Fp+342L,  // 1e122
    0xC1A12D2FC3978937p+345L,  // 1e123
    0xF209787BB47D6B85p+348L,  // 1e124
    0x9745EB4D50CE6333p+352L,  // 1e125
    0xBD176620A501FC00p+355L,  // 1e126
    0xEC5D3FA8CE427B00p+358L,  // 1e127
    0x93BA47C980E98CE0p+362L,  // 1e128
    0xB8A8D9BBE123F018p+365L,  // 1e129
    0xE6D3102AD96CEC1Ep+368L,  // 1e130
    0x9043EA1AC7E41393p+372L,  // 1e131
    0xB454E4A179DD1877p+375L,  // 1e132
    0xE16A1DC9D8545E95p+378L,  // 1e133
    0x8CE2529E2734BB1Dp+382L,  // 1e134
    0xB01AE745B101E9E4p+385L,  // 1e135
    0xDC21A1171D42645Dp+388L,  // 1e136
    0x899504AE72497EBAp+392L,  // 1e137
    0xABFA45DA0EDBDE69p+395L,  // 1e138
    0xD6F8D7509292D603p+398L,  // 1e139
    0x865B86925B9BC5C2p+402L,  // 1e140
    0xA7F26836F282B733p+405L,  // 1e141
    0xD1EF0244AF2364FFp+408L,  // 1e142
    0x8335616AED761F1Fp+412L,  // 1e143
    0xA402B9C5A8D3A6E7p+415L,  // 1e144
    0xCD036837130890A1p+418L,  // 1e145
    0x802221226BE55A65p+422L,  // 1e146
    0xA02AA96B06DEB0FEp+425L,  // 1e147
    0xC83553C5C8965D3Dp+428L,  // 1e148
    0xFA42A8B73ABBF48Dp+431L,  // 1e149
    0x9C69A97284B578D8p+435L,  // 1e150
    0xC38413CF25E2D70Ep+438L,  // 1e151
    0xF46518C2EF5B8CD1p+441L,  // 1e152
    0x98BF2F79D5993803p+445L,  // 1e153
    0xBEEEFB584AFF8604p+448L,  // 1e154
    0xEEAABA2E5DBF6785p+451L,  // 1e155
    0x952AB45CFA97A0B3p+455L,  // 1e156
    0xBA756174393D88E0p+458L,  // 1e157
    0xE912B9D1478CEB17p+461L,  // 1e158
    0x91ABB422CCB812EFp+465L,  // 1e159
    0xB616A12B7FE617AAp+468L,  // 1e160
    0xE39C49765FDF9D95p+471L,  // 1e161
    0x8E41ADE9FBEBC27Dp+475L,  // 1e162
    0xB1D219647AE6B31Cp+478L,  // 1e163
    0xDE469FBD99A05FE3p+481L,  // 1e164
    0x8AEC23D680043BEEp+485L,  // 1e165
    0xADA72CCC20054AEAp+488L,  // 1e166
    0xD910F7FF28069DA4p+491L,  // 1e167
    0x87AA9AFF79042287p+495L,  // 1e168
    0xA99541BF57452B28p+498L,  // 1e169
    0xD3FA922F2D1675F2p+501L,  // 1e170
    0x847C9B5D7C2E09B7p+505L,  // 1e171
    0xA59BC234DB398C25p+508L,  // 1e172
    0xCF02B2C21207EF2Fp+511L,  // 1e173
    0x8161AFB94B44F57Dp+515L,  // 1e174
    0xA1BA1BA79E1632DCp+518L,  // 1e175
    0xCA28A291859BBF93p+521L,  // 1e176
    0xFCB2CB35E702AF78p+524L,  // 1e177
    0x9DEFBF01B061ADABp+528L,  // 1e178
    0xC56BAEC21C7A1916p+531L,  // 1e179
    0xF6C69A72A3989F5Cp+534L,  // 1e180
    0x9A3C2087A63F6399p+538L,  // 1e181
    0xC0CB28A98FCF3C80p+541L,  // 1e182
    0xF0FDF2D3F3C30B9Fp+544L,  // 1e183
    0x969EB7C47859E744p+548L,  // 1e184
    0xBC4665B596706115p+551L,  // 1e185
    0xEB57FF22FC0C795Ap+554L,  // 1e186
    0x9316FF75DD87CBD8p+558L,  // 1e187
    0xB7DCBF5354E9BECEp+561L,  // 1e188
    0xE5D3EF282A242E82p+564L,  // 1e189
    0x8FA475791A569D11p+568L,  // 1e190
    0xB38D92D760EC4455p+571L,  // 1e191
    0xE070F78D3927556Bp+574L,  // 1e192
    0x8C469AB843B89563p+578L,  // 1e193
    0xAF58416654A6BABBp+581L,  // 1e194
    0xDB2E51BFE9D0696Ap+584L,  // 1e195
    0x88FCF317F22241E2p+588L,  // 1e196
    0xAB3C2FDDEEAAD25Bp+591L,  // 1e197
    0xD60B3BD56A5586F2p+594L,  // 1e198
    0x85C7056562757457p+598L,  // 1e199
    0xA738C6BEBB12D16Dp+601L,  // 1e200
    0xD106F86E69D785C8p+604L,  // 1e201
    0x82A45B450226B39Dp+608L,  // 1e202
    0xA34D721642B06084p+611L,  // 1e203
    0xCC20CE9BD35C78A5p+614L,  // 1e204
    0xFF290242C83396CEp+617L,  // 1e205
    0x9F79A169BD203E41p+621L,  // 1e206
    0xC75809C42C684DD1p+624L,  // 1e207
    0xF92E0C3537826146p+627L,  // 1e208
    0x9BBCC7A142B17CCCp+631L,  // 1e209
    0xC2ABF989935DDBFEp+634L,  // 1e210
    0xF356F7EBF83552FEp+637L,  // 1e211
    0x98165AF37B2153DFp+641L,  // 1e212
    0xBE1BF1B059E9A8D6p+644L,  // 1e213
    0xEDA2EE1C7064130Cp+647L,  // 1e214
    0x9485D4D1C63E8BE8p+651L,  // 1e215
    0xB9A74A0637CE2EE1p+654L,  // 1e216
    0xE8111C87C5C1BA9Ap+657L,  // 1e217
    0x910AB1D4DB9914A0p+661L,  // 1e218
    0xB54D5E4A127F59C8p+664L,  // 1e219
    0xE2A0B5DC971F303Ap+667L,  // 1e220
    0x8DA471A9DE737E24p+671L,  // 1e221
    0xB10D8E1456105DADp+674L,  // 1e222
    0xDD50F1996B947519p+677L,  // 1e223
    0x8A5296FFE33CC930p+681L,  // 1e224
    0xACE73CBFDC0BFB7Bp+684L,  // 1e225
    0xD8210BEFD30EFA5Ap+687L,  // 1e226
    0x8714A775E3E95C78p+691L,  // 1e227
    0xA8D9D1535CE3B396p+694L,  // 1e228
    0xD31045A8341CA07Cp+697L,  // 1e229
    0x83EA2B892091E44Ep+701L,  // 1e230
    0xA4E4B66B68B65D61p+704L,  // 1e231
    0xCE1DE40642E3F4B9p+707L,  // 1e232
    0x80D2AE83E9CE78F4p+711L,  // 1e233
    0xA1075A24E4421731p+714L,  // 1e234
    0xC94930AE1D529CFDp+717L,  // 1e235
    0xFB9B7CD9A4A7443Cp+720L,  // 1e236
    0x9D412E0806E88AA6p+724L,  // 1e237
    0xC491798A08A2AD4Fp+727L,  // 1e238
    0xF5B5D7EC8ACB58A3p+730L,  // 1e239
    0x9991A6F3D6BF1766p+734L,  // 1e240
    0xBFF610B0CC6EDD3Fp+737L,  // 1e241
    0xEFF394DCFF8A948Fp+740L,  // 1e242
    0x95F83D0A1FB69CD9p+744L,  // 1e243
    0xBB764C4CA7A44410p+747L,  // 1e244
    0xEA53DF5FD18D5514p+750L,  // 1e245
    0x92746B9BE2F8552Cp+754L,  // 1e246
    0xB7118682DBB66A77p+757L,  // 1e247
    0xE4D5E82392A40515p+760L,  // 1e248
    0x8F05B1163BA6832Dp+764L,  // 1e249
    0xB2C71D5BCA9023F8p+767L,  // 1e250
    0xDF78E4B2BD342CF7p+770L,  // 1e251
    0x8BAB8EEFB6409C1Ap+774L,  // 1e252
    0xAE9672ABA3D0C321p+777L,  // 1e253
    0xDA3C0F568CC4F3E9p+780L,  // 1e254
    0x8865899617FB1871p+784L,  // 1e255
    0xAA7EEBFB9DF9DE8Ep+787L,  // 1e256
    0xD51EA6FA85785631p+790L,  // 1e257
    0x8533285C936B35DFp+794L,  // 1e258
    0xA67FF273B8460357p+797L,  // 1e259
    0xD01FEF10A657842Cp+800L,  // 1e260
    0x8213F56A67F6B29Cp+804L,  // 1e261
    0xA298F2C501F45F43p+807L,  // 1e262
    0xCB3F2F7642717713p+810L,  // 1e263
    0xFE0EFB53D30DD4D8p+813L,  // 1e264
    0x9EC95D1463E8A507p+817L,  // 1e265
    0xC67BB4597CE2CE49p+820L,  // 1e266
    0xF81AA16FDC1B81DBp+823L,  // 1e267
    0x9B10A4E5E9913129p+827L,  // 1e268
    0xC1D4CE1F63F57D73p+830L,  // 1e269
    0xF24A01A73CF2DCD0p+833L,  // 1e270
    0x976E41088617CA02p+837L,  // 1e271
    0xBD49D14AA79DBC82p+840L,  // 1e272
    0xEC9C459D51852BA3p+843L,  // 1e273
    0x93E1AB8252F33B46p+847L,  // 1e274
    0xB8DA1662E7B00A17p+850L,  // 1e275
    0xE7109BFBA19C0C9Dp+853L,  // 1e276
    0x906A617D450187E2p+857L,  // 1e277
    0xB484F9DC9641E9DBp+860L,  // 1e278
    0xE1A63853BBD26451p+863L,  // 1e279
    0x8D07E33455637EB3p+867L,  // 1e280
    0xB049DC016ABC5E60p+870L,  // 1e281
    0xDC5C5301C56B75F7p+873L,  // 1e282
    0x89B9B3E11B6329BBp+877L,  // 1e283
    0xAC2820D9623BF429p+880L,  // 1e284
    0xD732290FBACAF134p+883L,  // 1e285
    0x867F59A9D4BED6C0p+887L,  // 1e286
    0xA81F301449EE8C70p+890L,  // 1e287
    0xD226FC195C6A2F8Cp+893L,  // 1e288
    0x83585D8FD9C25DB8p+897L,  // 1e289
    0xA42E74F3D032F526p+900L,  // 1e290
    0xCD3A1230C43FB26Fp+903L,  // 1e291
    0x80444B5E7AA7CF85p+907L,  // 1e292
    0xA0555E361951C367p+910L,  // 1e293
    0xC86AB5C39FA63441p+913L,  // 1e294
    0xFA856334878FC151p+916L,  // 1e295
    0x9C935E00D4B9D8D2p+920L,  // 1e296
    0xC3B8358109E84F07p+923L,  // 1e297
    0xF4A642E14C6262C9p+926L,  // 1e298
    0x98E7E9CCCFBD7DBEp+930L,  // 1e299
    0xBF21E44003ACDD2Dp+933L,  // 1e300
    0xEEEA5D5004981478p+936L,  // 1e301
    0x95527A5202DF0CCBp+940L,  // 1e302
    0xBAA718E68396CFFEp+943L,  // 1e303
    0xE950DF20247C83FDp+946L,  // 1e304
    0x91D28B7416CDD27Ep+950L,  // 1e305
    0xB6472E511C81471Ep+953L,  // 1e306
    0xE3D8F9E563A198E5p+956L,  // 1e307
    0x8E679C2F5E44FF8Fp+960L,  // 1e308
    0xB201833B35D63F73p+963L,  // 1e309
    0xDE81E40A034BCF50p+966L,  // 1e310
    0x8B112E86420F6192p+970L,  // 1e311
    0xADD57A27D29339F6p+973L,  // 1e312
    0xD94AD8B1C7380874p+976L,  // 1e313
    0x87CEC76F1C830549p+980L,  // 1e314
    0xA9C2794AE3A3C69Bp+983L,  // 1e315
    0xD433179D9C8CB841p+986L,  // 1e316
    0x849FEEC281D7F329p+990L,  // 1e317
    0xA5C7EA73224DEFF3p+993L,  // 1e318
    0xCF39E50FEAE16BF0p+996L,  // 1e319
    0x81842F29F2CCE376p+1000L,  // 1e320
    0xA1E53AF46F801C53p+1003L,  // 1e321
    0xCA5E89B18B602368p+1006L,  // 1e322
    0xFCF62C1DEE382C42p+1009L,  // 1e323
    0x9E19DB92B4E31BA9p+1013L,  // 1e324
    0xC5A05277621BE294p+1016L,  // 1e325
    0xF70867153AA2DB39p+1019L,  // 1e326
    0x9A65406D44A5C903p+1023L,  // 1e327
    0xC0FE908895CF3B44p+1026L,  // 1e328
    0xF13E34AABB430A15p+1029L,  // 1e329
    0x96C6E0EAB509E64Dp+1033L,  // 1e330
};

Extended PowerOfTen(int k) { return kPowersOfTen[k - kMinPowerOfTen]; }

// Added to the 64-bit binary fraction before the 16 digits are cut: the cut
// then rounds up from 1 - 922 * 10^16 / 2^64 = 0.5001828 of the last unit.
constexpr unsigned kThresholdBias = 922;
constexpr std::uint64_t kTenToThe16 = 10'000'000'000'000'000ULL;

// floor(e * log10(2)) without floating point: 78913 / 2^18 is log10(2)
// to within 8e-7, which gives the same floor for every |e| <= 1100 (more
// than the binary exponents of doubles, subnormals included).
int FloorLog10Of2Power(int e) { return (e * 78913) >> 18; }

// The first 16 digits of round(y * 2^64) + bias, for 0.1 <= y < 1, as one
// integer; 10^16 when the bias carries into the units (y just below 1).
std::uint64_t SixteenDigitsOf(Extended y) {
  // y * 2^64 is exact in extended; from 2^63 on it is already whole, below
  // that the one to three bits beyond 2^-64 round to nearest.
  const Extended scaled = y * 0x1p64L;
  // llrint (round to nearest even) is one x87 store; nearbyint would save
  // and restore the whole floating-point environment per call.
  const std::uint64_t fraction = scaled >= 0x1p63L
                                     ? static_cast<std::uint64_t>(scaled)
                                     : static_cast<std::uint64_t>(std::llrint(scaled));
  const unsigned __int128 biased = static_cast<unsigned __int128>(fraction) + kThresholdBias;
  if ((biased >> 64) != 0) return kTenToThe16;
  // biased < 2^64 and 10^16 < 2^54, so the product fits 128 bits.
  return static_cast<std::uint64_t>((biased * kTenToThe16) >> 64);
}

DigitString DigitsOne(int sign, int exponent) {
  DigitString result;
  result.sign = sign;
  result.digits[0] = '1';
  result.count = 1;
  result.exponent = exponent;
  return result;
}

// Working form of a digit string during rounding: count 0 means zero.
struct Digits {
  char d[16];
  int count;
  int exponent;
};

Digits WorkingDigits(const DigitString& s) {
  Digits w;
  std::memcpy(w.d, s.digits.data(), sizeof w.d);
  w.count = s.sign == 0 ? 0 : s.count;
  w.exponent = s.sign == 0 ? 0 : s.exponent;
  return w;
}

// Keeps `keep` significant digits, rounding half up on the digits (the
// second rounding: it looks only at digit keep + 1 of the 16).
void RoundDigits(Digits& w, int keep) {
  if (keep >= w.count) return;
  if (keep < 0) {
    w.count = 0;
    return;
  }
  if (keep == 0) {
    if (w.d[0] >= '5') {
      w.d[0] = '1';
      w.count = 1;
      w.exponent += 1;
    } else {
      w.count = 0;
    }
    return;
  }
  const bool up = w.d[keep] >= '5';
  w.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && w.d[i] == '9') --i;
    if (i < 0) {
      w.d[0] = '1';
      w.count = 1;
      w.exponent += 1;
      return;
    }
    w.d[i] += 1;
    w.count = i + 1;
  }
  while (w.count > 0 && w.d[w.count - 1] == '0') --w.count;
}

// --- Number pictures -------------------------------------------------------

struct NumberPicture {
  int integer_places = 0;   // I
  int fraction_places = 0;  // Fr
};

bool IsPlaceholder(char c) { return c == '#' || c == '0'; }

// Reads the placeholders; raises 5 for what this program does not offer:
// sections, grouping/scaling, percent, exponent marks, quotes, escapes, a
// second point, or a picture without any digit placeholder.
NumberPicture ReadNumberPicture(std::string_view picture) {
  NumberPicture p;
  bool after_point = false;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (IsPlaceholder(c)) {
      ++(after_point ? p.fraction_places : p.integer_places);
    } else if (c == '.') {
      if (after_point) Raise(ErrorCode::kIllegalFunctionCall);
      after_point = true;
    } else if (c == ';' || c == ',' || c == '%' || c == '"' || c == '\\' || c == '\'' ||
               c == '*' || c == '_' || c == '@' || c == '!' || c == '&' || c == '<' ||
               c == '>') {
      Raise(ErrorCode::kIllegalFunctionCall);
    } else if ((c == 'E' || c == 'e') && i + 1 < picture.size() &&
               (picture[i + 1] == '+' || picture[i + 1] == '-')) {
      Raise(ErrorCode::kIllegalFunctionCall);
    }
  }
  if (p.integer_places + p.fraction_places == 0) Raise(ErrorCode::kIllegalFunctionCall);
  return p;
}

std::size_t WritePicture(char* out, const DigitString& value, std::string_view picture,
                         const CountrySettings& country) {
  const NumberPicture p = ReadNumberPicture(picture);
  Digits w = WorkingDigits(value);
  // Two roundings on purpose: to 16 significant digits, then at the
  // picture's last digit, so the double 1503.35 (just below it in binary)
  // shows 1503.4.
  RoundDigits(w, p.fraction_places + w.exponent);
  const int integer_digits = w.count == 0 ? 0 : (w.exponent > 0 ? w.exponent : 0);  // K
  const int exponent = w.count == 0 ? 0 : w.exponent;

  // Digit i of the rounded value, counted from its first: beyond the 16
  // significant digits every integer position is 0.
  auto digit_at = [&](int i) { return i >= 0 && i < w.count ? w.d[i] : '0'; };

  char* o = out;
  if (value.sign < 0 && w.count > 0) *o++ = '-';
  const int blank_places = p.integer_places > integer_digits ? p.integer_places - integer_digits : 0;
  const int extra_digits = integer_digits > p.integer_places ? integer_digits - p.integer_places : 0;
  int integer_place = 0;   // placeholders seen before the point
  int fraction_index = 0;  // fraction digits taken so far
  bool after_point = false;
  for (const char c : picture) {
    if (c == '.') {
      // Without integer placeholders the integer digits still stand, before
      // the point.
      if (p.integer_places == 0) {
        for (int i = 0; i < integer_digits; ++i) *o++ = digit_at(i);
      }
      after_point = true;
      *o++ = country.decimal_separator;
    } else if (!IsPlaceholder(c)) {
      *o++ = c;
    } else if (!after_point) {
      if (integer_place < blank_places) {
        if (c == '0') *o++ = '0';
      } else if (integer_place == 0) {
        // K >= I: the digits that have no placeholder of their own stand
        // where the first one is; nothing is ever cut.
        for (int i = 0; i <= extra_digits; ++i) *o++ = digit_at(i);
      } else {
        *o++ = digit_at(integer_place - blank_places + extra_digits);
      }
      ++integer_place;
    } else {
      // Fraction digit f is digit E + f of the string: negative positions are
      // the zeros after the point, positions past the string have run out.
      const int i = exponent + fraction_index;
      if (w.count > 0 && i < w.count) {
        *o++ = i < 0 ? '0' : w.d[i];
      } else if (c == '0') {
        *o++ = '0';
      }
      ++fraction_index;
    }
  }
  return static_cast<std::size_t>(o - out);
}

// --- General form ----------------------------------------------------------

struct GeneralStyle {
  int precision;             // P
  char exponent_letter;      // 'E' single, 'D' double
  char decimal_separator;
  bool blank_for_positive;   // console: a blank in the sign position
  int min_exponent_digits;   // 1 in pictures, 2 on the console
};


std::size_t WriteGeneral(char* out, const DigitString& value, const GeneralStyle& style) {
  char* o = out;
  if (value.sign < 0) {
    *o++ = '-';
  } else if (style.blank_for_positive) {
    *o++ = ' ';
  }
  Digits w = WorkingDigits(value);
  if (w.count == 0) {
    *o++ = '0';
    return static_cast<std::size_t>(o - out);
  }
  RoundDigits(w, style.precision);
  const int n = w.count;
  const int e = w.exponent;
  if (n - e > style.precision || e > style.precision) {
    *o++ = w.d[0];
    if (n > 1) {
      *o++ = style.decimal_separator;
      for (int i = 1; i < n; ++i) *o++ = w.d[i];
    }
    *o++ = style.exponent_letter;
    const int power = e - 1;
    *o++ = power >= 0 ? '+' : '-';
    o = WriteDecimalDigits(o, static_cast<unsigned>(power >= 0 ? power : -power),
                      style.min_exponent_digits);
  } else if (e <= 0) {
    *o++ = style.decimal_separator;
    for (int i = 0; i < -e; ++i) *o++ = '0';
    for (int i = 0; i < n; ++i) *o++ = w.d[i];
  } else if (e < n) {
    for (int i = 0; i < e; ++i) *o++ = w.d[i];
    *o++ = style.decimal_separator;
    for (int i = e; i < n; ++i) *o++ = w.d[i];
  } else {
    for (int i = 0; i < n; ++i) *o++ = w.d[i];
    for (int i = n; i < e; ++i) *o++ = '0';
  }
  return static_cast<std::size_t>(o - out);
}

// Infinities and NaN never reach the formatter from the program's own
// values; they get a short fixed text instead of digits.
std::size_t WriteNonFinite(char* out, double value, bool blank_for_positive) {
  const char* text = std::isnan(value) ? "nan" : "inf";
  char* o = out;
  if (!std::isnan(value) && value < 0) {
    *o++ = '-';
  } else if (blank_for_positive) {
    *o++ = ' ';
  }
  for (const char* t = text; *t; ++t) *o++ = *t;
  return static_cast<std::size_t>(o - out);
}

std::size_t FormatInto(char* out, double value, bool single, std::string_view picture,
                       const CountrySettings& country) {
  if (!picture.empty() && IsDateTimePicture(picture)) {
    return FormatDateTimeInto(out, value, picture, country);
  }
  if (!std::isfinite(value)) return WriteNonFinite(out, value, false);
  const DigitString digits = MakeDigitString(value);
  if (picture.empty()) {
    const GeneralStyle style{single ? 7 : 15, single ? 'E' : 'D', country.decimal_separator,
                             false, 1};
    return WriteGeneral(out, digits, style);
  }
  return WritePicture(out, digits, picture, country);
}

std::string FormatToString(double value, bool single, std::string_view picture,
                           const CountrySettings& country) {
  // The system's pictures fit the stack buffer, and their texts the string's
  // own small buffer: no allocation per number.
  constexpr std::size_t kStackBuffer = 512;
  const std::size_t needed = FormatNumberBufferSize(picture);
  if (needed <= kStackBuffer) {
    char buffer[kStackBuffer];
    const std::size_t n = FormatInto(buffer, value, single, picture, country);
    return std::string(buffer, n);
  }
  std::string buffer(needed, '\0');
  buffer.resize(FormatInto(buffer.data(), value, single, picture, country));
  return buffer;
}

std::string ConsoleText(double value, bool single) {
  char buffer[64];
  if (!std::isfinite(value)) return std::string(buffer, WriteNonFinite(buffer, value, true));
  // A whole single below 10^7 shows all its digits and nothing else: a
  // scan prints one record count per record, so skip the digit string.
  if (single && value != 0 && std::fabs(value) < 1e7 && value == std::floor(value)) {
    char* o = buffer;
    *o++ = value < 0 ? '-' : ' ';
    o = WriteDecimalDigits(o, static_cast<unsigned>(std::fabs(value)), 1);
    return std::string(buffer, static_cast<std::size_t>(o - buffer));
  }
  const GeneralStyle style{single ? 7 : 15, single ? 'E' : 'D', '.', true, 2};
  return std::string(buffer, WriteGeneral(buffer, MakeDigitString(value), style));
}

// --- Country settings ------------------------------------------------------

// Skips one strftime conversion at `i` ('%', flags, width, E/O modifier,
// letter); returns the index after it and its letter.
std::size_t SkipConversion(std::string_view format, std::size_t i, char& letter) {
  ++i;  // '%'
  constexpr std::string_view kFlags = "_-0^#";
  while (i < format.size() && kFlags.find(format[i]) != std::string_view::npos) ++i;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
  if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
  letter = i < format.size() ? format[i] : '\0';
  return i < format.size() ? i + 1 : i;
}

char SingleByteSeparator(std::string_view text, char fallback) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80 && text[0] != '\0') {
    return text[0];
  }
  return fallback;
}

}  // namespace

DigitString MakeDigitString(double value) {
  DigitString result;
  result.digits[0] = '0';
  if (value == 0 || !std::isfinite(value)) {
    result.sign = std::isfinite(value) ? 0 : (std::signbit(value) ? -1 : 1);
    return result;
  }
  const int sign = value < 0 ? -1 : 1;
  const Extended x = std::fabs(static_cast<Extended>(value));

  // E with 10^(E-1) <= x < 10^E, estimated from the binary exponent (at
  // most one too low), then one multiplication by an extended power of ten.
  int exponent = FloorLog10Of2Power(std::ilogb(value)) + 1;
  Extended y = x * PowerOfTen(-exponent);
  if (y >= 1) {
    ++exponent;
    y = x * PowerOfTen(-exponent);
    // x lies within the scaling's rounding of 10^(E-1): it is 1 there.
    if (y < 0.1L) return DigitsOne(sign, exponent);
  } else if (y < 0.1L) {
    --exponent;
    y = x * PowerOfTen(-exponent);
    if (y >= 1) return DigitsOne(sign, exponent + 1);
  }

  std::uint64_t sixteen = SixteenDigitsOf(y);
  if (sixteen == kTenToThe16) return DigitsOne(sign, exponent + 1);
  result.sign = sign;
  result.exponent = exponent;
  for (int i = 15; i >= 0; --i) {
    result.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + sixteen % 10);
    sixteen /= 10;
  }
  int count = 16;
  while (count > 1 && result.digits[static_cast<std::size_t>(count - 1)] == '0') --count;
  result.count = count;
  return result;
}

std::size_t FormatNumberInto(char* out, float value, std::string_view picture,
                             const CountrySettings& country) {
  return FormatInto(out, static_cast<double>(value), true, picture, country);
}

std::size_t FormatNumberInto(char* out, double value, std::string_view picture,
                             const CountrySettings& country) {
  return FormatInto(out, value, false, picture, country);
}

std::string FormatNumber(float value, std::string_view picture, const CountrySettings& country) {
  return FormatToString(static_cast<double>(value), true, picture, country);
}

std::string FormatNumber(double value, std::string_view picture, const CountrySettings& country) {
  return FormatToString(value, false, picture, country);
}

std::string ConsoleNumberText(std::int16_t value) {
  char buffer[8];
  char* o = buffer;
  *o++ = value < 0 ? '-' : ' ';
  const int magnitude = value < 0 ? -static_cast<int>(value) : value;
  o = WriteDecimalDigits(o, static_cast<unsigned>(magnitude), 1);
  return std::string(buffer, static_cast<std::size_t>(o - buffer));
}

std::string ConsoleNumberText(float value) { return ConsoleText(static_cast<double>(value), true); }

std::string ConsoleNumberText(double value) { return ConsoleText(value, false); }

std::string TimeSeparatorFromFormat(std::string_view time_format) {
  for (std::size_t i = 0; i < time_format.size();) {
    if (time_format[i] != '%') {
      ++i;
      continue;
    }
    char letter = '\0';
    const std::size_t after = SkipConversion(time_format, i, letter);
    if (letter == 'T' || letter == 'R' || letter == 'r') return ":";
    if (letter == 'H' || letter == 'I' || letter == 'k' || letter == 'l') {
      const std::size_t next = time_format.find('%', after);
      if (next == std::string_view::npos) return "";
      char minute_letter = '\0';
      SkipConversion(time_format, next, minute_letter);
      const std::size_t length = next - after;
      if (minute_letter != 'M' || length < 1 || length > 2) return "";
      return std::string(time_format.substr(after, length));
    }
    i = after;
  }
  return "";
}

CountrySettings CountrySettingsFromLocale(std::string_view radix, std::string_view thousands,
                                          std::string_view date_format,
                                          std::string_view time_format) {
  CountrySettings settings;
  settings.decimal_separator = SingleByteSeparator(radix, settings.decimal_separator);
  settings.thousands_separator = SingleByteSeparator(thousands, settings.thousands_separator);
  if (const std::string separator = TimeSeparatorFromFormat(time_format); !separator.empty()) {
    settings.time_separator = separator;
  }

  // Date order and separator from the order of the day, month and year
  // conversions of D_FMT.
  int day_at = -1, month_at = -1, year_at = -1, position = 0;
  char first_separator = '\0';
  for (std::size_t i = 0; i < date_format.size();) {
    if (date_format[i] != '%') {
      if (first_separator == '\0' && position > 0) first_separator = date_format[i];
      ++i;
      continue;
    }
    char letter = '\0';
    i = SkipConversion(date_format, i, letter);
    if (letter == 'd' || letter == 'e') day_at = position++;
    if (letter == 'm' || letter == 'b' || letter == 'B') month_at = position++;
    if (letter == 'y' || letter == 'Y') year_at = position++;
    if (letter == 'D') {
      month_at = 0, day_at = 1, year_at = 2, first_separator = '/';
      position = 3;
    }
    if (letter == 'F') {
      year_at = 0, month_at = 1, day_at = 2, first_separator = '-';
      position = 3;
    }
  }
  if (day_at >= 0 && month_at >= 0 && year_at >= 0) {
    if (year_at < month_at && month_at < day_at) {
      settings.date_order = 2;
    } else if (day_at < month_at) {
      settings.date_order = 1;
    } else {
      settings.date_order = 0;
    }
    if (first_separator != '\0' && static_cast<unsigned char>(first_separator) < 0x80 &&
        first_separator != ' ') {
      settings.date_separator = first_separator;
    }
  }

  // 24-hour clock when the time format names a 24-hour hour.
  for (std::size_t i = 0; i < time_format.size();) {
    if (time_format[i] != '%') {
      ++i;
      continue;
    }
    char letter = '\0';
    i = SkipConversion(time_format, i, letter);
    if (letter == 'H' || letter == 'k' || letter == 'T' || letter == 'R') {
      settings.clock_24_hour = true;
      break;
    }
    if (letter == 'I' || letter == 'l' || letter == 'r') break;
  }
  return settings;
}
