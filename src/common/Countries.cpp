#include "common/Countries.h"

#include <algorithm>
#include <array>

namespace vantora {
namespace {

constexpr std::uint32_t kNTSCM = 0x1, kNTSCMJ = 0x2, kNTSC433 = 0x4;
constexpr std::uint32_t kPALB = 0x10, kPALD = 0x20, kPALG = 0x40, kPALH = 0x80, kPALI = 0x100, kPALM = 0x200,
                        kPALN = 0x400, kPAL60 = 0x800;
constexpr std::uint32_t kSECAMB = 0x1000, kSECAMD = 0x2000, kSECAMG = 0x4000, kSECAMH = 0x8000, kSECAMK = 0x10000,
                        kSECAMK1 = 0x20000, kSECAML = 0x40000, kSECAML1 = 0x80000;
constexpr std::uint32_t kPALNCombination = 0x100000;

struct StandardEntry {
  std::uint32_t value;
  const char* name;
};
constexpr std::array<StandardEntry, VideoStandardCount> kStandards{{
    {kNTSCM, "NTSC M"},     {kNTSCMJ, "NTSC M J"},  {kNTSC433, "NTSC 433"}, {kPALB, "PAL B"},
    {kPALD, "PAL D"},       {kPALG, "PAL G"},       {kPALH, "PAL H"},       {kPALI, "PAL I"},
    {kPALM, "PAL M"},       {kPALN, "PAL N"},       {kPAL60, "PAL 60"},     {kSECAMB, "SECAM B"},
    {kSECAMD, "SECAM D"},   {kSECAMG, "SECAM G"},   {kSECAMH, "SECAM H"},   {kSECAMK, "SECAM K"},
    {kSECAMK1, "SECAM K1"}, {kSECAML, "SECAM L"},   {kSECAML1, "SECAM L1"}, {kPALNCombination, "PAL NC"},
}};

// Frequency tables: 1 USA cable, 2 USA air (also the fixed table), 3 Japan
// cable, 4 Japan air, 5 western Europe cable, 6 western Europe air, 8 eastern
// Europe air, 10 France air, 11 UK cable, 12 UK air, 14 Italy air, 16
// Australia air, 18 New Zealand air, 20 French overseas air, 22 Ireland air,
// 23 China cable, 24 China air, 26 Czech air, 27 the uniform cable table.
constexpr CountryStandard kCountryStandards[] = {
    {1, 1, 2, kNTSCM},  // USA and the North American numbering zone
    {2, 1, 2, kNTSCM},  // Canada
    {7, 27, 8, kSECAMD},  // Russia
    {7, 27, 8, kSECAMD},  // Kazakhstan
    {7, 27, 8, kSECAMD},  // Kyrgyzstan
    {7, 27, 8, kSECAMD},  // Tajikistan
    {7, 27, 8, kSECAMD},  // Turkmenistan
    {7, 27, 8, kSECAMD},  // Uzbekistan
    {20, 27, 6, kSECAMB},  // Egypt
    {27, 27, 12, kPALI},  // South Africa
    {30, 27, 6, kSECAMB},  // Greece
    {31, 27, 6, kPALB},  // Netherlands
    {32, 5, 6, kPALB},  // Belgium
    {33, 27, 10, kSECAML},  // France
    {34, 27, 6, kPALB},  // Spain
    {36, 27, 8, kPALD},  // Hungary
    {39, 27, 14, kPALB},  // Italy
    {39, 27, 14, kPALB},  // Vatican City
    {40, 27, 8, kPALD},  // Romania
    {41, 27, 6, kPALB},  // Switzerland
    {41, 27, 6, kPALB},  // Liechtenstein
    {43, 27, 6, kPALB},  // Austria
    {44, 11, 12, kPALI},  // United Kingdom
    {45, 27, 6, kPALB},  // Denmark
    {46, 5, 6, kPALB},  // Sweden
    {47, 27, 6, kPALB},  // Norway
    {48, 27, 8, kPALB},  // Poland
    {49, 5, 6, kPALB},  // Germany
    {51, 1, 2, kNTSCM},  // Peru
    {52, 1, 2, kNTSCM},  // Mexico
    {53, 1, 2, kNTSCM},  // Cuba
    {53, 1, 2, kNTSCM},  // Guantanamo Bay
    {54, 1, 2, kPALN},  // Argentina
    {55, 1, 2, kPALM},  // Brazil
    {56, 1, 2, kNTSCM},  // Chile
    {57, 1, 2, kNTSCM},  // Colombia
    {58, 1, 2, kNTSCM},  // Venezuela
    {60, 27, 6, kPALB},  // Malaysia
    {61, 27, 16, kPALB},  // Australia
    {61, 27, 2, kNTSCM},  // Cocos-Keeling Islands
    {62, 27, 2, kPALB},  // Indonesia
    {63, 1, 2, kNTSCM},  // Philippines
    {64, 27, 18, kPALB},  // New Zealand
    {65, 27, 6, kPALB},  // Singapore
    {66, 27, 6, kPALB},  // Thailand
    {81, 3, 4, kNTSCMJ},  // Japan
    {82, 1, 2, kNTSCM},  // Korea (South)
    {84, 1, 2, kNTSCM},  // Vietnam
    {86, 23, 24, kPALD},  // China
    {90, 27, 2, kPALB},  // Turkey
    {91, 27, 6, kPALB},  // India
    {92, 27, 6, kPALB},  // Pakistan
    {93, 27, 6, kPALB},  // Afghanistan
    {94, 27, 6, kPALB},  // Sri Lanka
    {95, 27, 2, kNTSCM},  // Myanmar
    {98, 27, 6, kSECAMB},  // Iran
    {212, 27, 2, kSECAMB},  // Morocco
    {213, 27, 6, kPALB},  // Algeria
    {216, 27, 6, kSECAMB},  // Tunisia
    {218, 27, 6, kSECAMB},  // Libya
    {220, 27, 20, kSECAMK},  // Gambia
    {221, 27, 20, kSECAMK},  // Senegal Republic
    {222, 27, 2, kSECAMB},  // Mauritania
    {223, 27, 2, kSECAMK},  // Mali
    {224, 27, 2, kSECAMK},  // Guinea
    {225, 27, 2, kSECAMK},  // Cote D'Ivoire
    {226, 27, 2, kSECAMK},  // Burkina Faso
    {227, 27, 20, kSECAMK},  // Niger
    {228, 27, 20, kSECAMK},  // Togo
    {229, 27, 20, kSECAMK},  // Benin
    {230, 27, 6, kSECAMB},  // Mauritius
    {231, 27, 6, kPALB},  // Liberia
    {232, 27, 6, kPALB},  // Sierra Leone
    {233, 27, 6, kPALB},  // Ghana
    {234, 27, 6, kPALB},  // Nigeria
    {235, 27, 6, kPALB},  // Chad
    {236, 27, 6, kPALB},  // Central African Republic
    {237, 27, 6, kPALB},  // Cameroon
    {238, 27, 2, kNTSCM},  // Cape Verde Islands
    {239, 27, 2, kPALB},  // Sao Tome and Principe
    {240, 27, 2, kSECAMB},  // Equatorial Guinea
    {241, 27, 20, kSECAMK},  // Gabon
    {242, 27, 20, kSECAMD},  // Congo
    {243, 27, 20, kSECAMK},  // Congo (DRC)
    {244, 27, 2, kPALI},  // Angola
    {245, 27, 2, kNTSCM},  // Guinea-Bissau
    {246, 1, 2, kNTSCM},  // Diego Garcia
    {247, 27, 2, kNTSCM},  // Ascension Island
    {248, 27, 2, kPALB},  // Seychelle Islands
    {249, 27, 6, kPALB},  // Sudan
    {250, 27, 6, kPALB},  // Rwanda
    {251, 27, 6, kPALB},  // Ethiopia
    {252, 27, 6, kPALB},  // Somalia
    {253, 27, 20, kSECAMK},  // Djibouti
    {254, 27, 6, kPALB},  // Kenya
    {255, 27, 6, kPALB},  // Tanzania
    {256, 27, 6, kPALB},  // Uganda
    {257, 27, 2, kSECAMK},  // Burundi
    {258, 27, 2, kPALB},  // Mozambique
    {260, 27, 6, kPALB},  // Zambia
    {261, 27, 20, kSECAMK},  // Madagascar
    {262, 27, 20, kSECAMK},  // Reunion Island
    {263, 27, 6, kPALB},  // Zimbabwe
    {264, 27, 2, kPALI},  // Namibia
    {265, 27, 2, kNTSCM},  // Malawi
    {266, 27, 2, kPALI},  // Lesotho
    {267, 27, 2, kSECAMK},  // Botswana
    {268, 27, 2, kPALB},  // Swaziland
    {269, 27, 2, kSECAMK},  // Mayotte Island
    {269, 27, 2, kNTSCM},  // Comoros
    {290, 27, 2, kNTSCM},  // St. Helena
    {291, 27, 2, kNTSCM},  // Eritrea
    {297, 27, 2, kNTSCM},  // Aruba
    {298, 27, 2, kPALB},  // Faroe Islands
    {299, 1, 2, kNTSCM},  // Greenland
    {350, 27, 6, kPALB},  // Gibraltar
    {351, 27, 6, kPALB},  // Portugal
    {352, 27, 6, kPALB},  // Luxembourg
    {353, 27, 22, kPALI},  // Ireland
    {354, 27, 6, kPALB},  // Iceland
    {355, 27, 14, kPALB},  // Albania
    {356, 27, 6, kPALB},  // Malta
    {357, 27, 6, kPALB},  // Cyprus
    {358, 27, 6, kPALB},  // Finland
    {359, 27, 8, kSECAMD},  // Bulgaria
    {370, 27, 2, kPALB},  // Lithuania
    {371, 27, 2, kSECAMD},  // Latvia
    {372, 27, 2, kPALB},  // Estonia
    {373, 27, 8, kSECAMD},  // Moldova
    {374, 27, 8, kSECAMD},  // Armenia
    {375, 27, 8, kSECAMD},  // Belarus
    {376, 27, 2, kNTSCM},  // Andorra
    {377, 27, 6, kSECAMG},  // Monaco
    {378, 27, 14, kPALB},  // San Marino
    {380, 27, 8, kSECAMD},  // Ukraine
    {381, 27, 6, kPALB},  // Serbia and Montenegro
    {385, 27, 6, kPALB},  // Croatia
    {386, 27, 6, kPALB},  // Slovenia
    {387, 27, 6, kPALB},  // Bosnia and Herzegovina
    {389, 27, 6, kPALB},  // Macedonia
    {420, 27, 26, kPALD},  // Czech Republic
    {421, 27, 6, kPALB},  // Slovak Republic
    {500, 27, 12, kPALI},  // Falkland Islands
    {501, 1, 2, kNTSCM},  // Belize
    {502, 1, 2, kNTSCM},  // Guatemala
    {503, 1, 2, kNTSCM},  // El Salvador
    {504, 1, 2, kNTSCM},  // Honduras
    {505, 1, 2, kNTSCM},  // Nicaragua
    {506, 1, 2, kNTSCM},  // Costa Rica
    {507, 1, 2, kNTSCM},  // Panama
    {508, 27, 20, kSECAMK},  // St. Pierre and Miquelon
    {509, 1, 2, kNTSCM},  // Haiti
    {590, 27, 20, kSECAMK},  // Guadeloupe
    {590, 27, 2, kNTSCM},  // French Antilles
    {591, 1, 2, kPALN},  // Bolivia
    {592, 27, 20, kSECAMK},  // Guyana
    {593, 1, 2, kNTSCM},  // Ecuador
    {594, 27, 20, kSECAMK},  // French Guiana
    {595, 1, 2, kPALN},  // Paraguay
    {596, 27, 20, kSECAMK},  // Martinique
    {597, 1, 2, kNTSCM},  // Suriname
    {598, 1, 2, kPALN},  // Uruguay
    {599, 1, 2, kNTSCM},  // Netherlands Antilles
    {670, 27, 2, kNTSCM},  // Saipan Island
    {670, 27, 2, kNTSCM},  // Rota Island
    {670, 27, 2, kNTSCM},  // Tinian Island
    {671, 1, 2, kNTSCM},  // Guam
    {672, 27, 2, kNTSCM},  // Christmas Island
    {672, 27, 2, kNTSCM},  // Australian Antarctic Territory
    {672, 27, 2, kPALB},  // Norfolk Island
    {673, 27, 6, kPALB},  // Brunei
    {674, 27, 2, kNTSCM},  // Nauru
    {675, 27, 2, kPALB},  // Papua New Guinea
    {676, 27, 2, kNTSCM},  // Tonga
    {677, 27, 2, kNTSCM},  // Solomon Islands
    {678, 27, 2, kNTSCM},  // Vanuatu
    {679, 27, 2, kNTSCM},  // Fiji Islands
    {680, 27, 2, kNTSCM},  // Palau
    {681, 27, 2, kSECAMK},  // Wallis and Futuna Islands
    {682, 27, 2, kPALB},  // Cook Islands
    {683, 27, 2, kNTSCM},  // Niue
    {684, 1, 2, kNTSCM},  // Territory of American Samoa
    {685, 27, 2, kPALB},  // Samoa
    {686, 27, 2, kPALB},  // Kiribati Republic
    {687, 27, 20, kSECAMK},  // New Caledonia
    {688, 27, 2, kNTSCM},  // Tuvalu
    {689, 27, 20, kSECAMK},  // French Polynesia
    {690, 27, 2, kNTSCM},  // Tokelau
    {691, 1, 2, kNTSCM},  // Micronesia
    {692, 27, 2, kNTSCM},  // Marshall Islands
    {850, 27, 8, kSECAMD},  // Korea (North)
    {852, 27, 12, kPALI},  // Hong Kong
    {853, 27, 12, kPALI},  // Macao
    {855, 1, 2, kPALB},  // Cambodia
    {856, 27, 2, kPALB},  // Laos
    {871, 27, 2, kNTSCM},  // INMARSAT (Atlantic-East)
    {872, 27, 2, kNTSCM},  // INMARSAT (Pacific)
    {873, 27, 2, kNTSCM},  // INMARSAT (Indian)
    {874, 27, 2, kNTSCM},  // INMARSAT (Atlantic-West)
    {880, 27, 6, kPALB},  // Bangladesh
    {886, 1, 2, kNTSCM},  // Taiwan
    {960, 27, 6, kPALB},  // Maldives
    {961, 27, 6, kSECAMB},  // Lebanon
    {962, 27, 6, kPALB},  // Jordan
    {963, 27, 6, kSECAMB},  // Syria
    {964, 27, 6, kSECAMB},  // Iraq
    {965, 27, 6, kPALB},  // Kuwait
    {966, 27, 6, kSECAMB},  // Saudi Arabia
    {967, 27, 6, kPALB},  // Yemen
    {968, 27, 6, kPALB},  // Oman
    {971, 27, 6, kPALB},  // United Arab Emirates
    {972, 27, 6, kPALB},  // Israel
    {973, 27, 6, kPALB},  // Bahrain
    {974, 27, 6, kPALB},  // Qatar
    {975, 27, 2, kNTSCM},  // Bhutan
    {976, 27, 8, kSECAMD},  // Mongolia
    {977, 27, 2, kPALB},  // Nepal
    {994, 27, 8, kSECAMD},  // Azerbaijan
    {995, 27, 8, kSECAMD},  // Georgia
};

constexpr CountryName kCountryNames[] = {
    {93, "Afghanistan"},
    {355, "Albania"},
    {213, "Algeria"},
    {376, "Andorra"},
    {244, "Angola"},
    {1, "Anguilla"},
    {1, "Antigua"},
    {54, "Argentina"},
    {374, "Armenia"},
    {297, "Aruba"},
    {247, "Ascension Island"},
    {61, "Australia"},
    {672, "Australian Antarctic Territory"},
    {43, "Austria"},
    {994, "Azerbaijan"},
    {1, "Bahamas"},
    {973, "Bahrain"},
    {880, "Bangladesh"},
    {1, "Barbados"},
    {1, "Barbuda"},
    {375, "Belarus"},
    {32, "Belgium"},
    {501, "Belize"},
    {229, "Benin"},
    {1, "Bermuda"},
    {975, "Bhutan"},
    {591, "Bolivia"},
    {387, "Bosnia and Herzegovina"},
    {267, "Botswana"},
    {55, "Brazil"},
    {1, "British Virgin Islands"},
    {673, "Brunei"},
    {359, "Bulgaria"},
    {226, "Burkina Faso"},
    {257, "Burundi"},
    {855, "Cambodia"},
    {237, "Cameroon"},
    {2, "Canada"},
    {238, "Cape Verde Islands"},
    {1, "Cayman Islands"},
    {236, "Central African Republic"},
    {235, "Chad"},
    {56, "Chile"},
    {86, "China"},
    {672, "Christmas Island"},
    {61, "Cocos-Keeling Islands"},
    {57, "Colombia"},
    {269, "Comoros"},
    {242, "Congo"},
    {243, "Congo (DRC)"},
    {682, "Cook Islands"},
    {506, "Costa Rica"},
    {225, "Cote D'Ivoire"},
    {385, "Croatia"},
    {53, "Cuba"},
    {357, "Cyprus"},
    {420, "Czech Republic"},
    {45, "Denmark"},
    {246, "Diego Garcia"},
    {253, "Djibouti"},
    {1, "Dominica"},
    {1, "Dominican Republic"},
    {593, "Ecuador"},
    {20, "Egypt"},
    {503, "El Salvador"},
    {240, "Equatorial Guinea"},
    {291, "Eritrea"},
    {372, "Estonia"},
    {251, "Ethiopia"},
    {500, "Falkland Islands"},
    {298, "Faroe Islands"},
    {679, "Fiji Islands"},
    {358, "Finland"},
    {33, "France"},
    {590, "French Antilles"},
    {594, "French Guiana"},
    {689, "French Polynesia"},
    {241, "Gabon"},
    {220, "Gambia"},
    {995, "Georgia"},
    {49, "Germany"},
    {233, "Ghana"},
    {350, "Gibraltar"},
    {30, "Greece"},
    {299, "Greenland"},
    {1, "Grenada"},
    {590, "Guadeloupe"},
    {671, "Guam"},
    {53, "Guantanamo Bay"},
    {502, "Guatemala"},
    {224, "Guinea"},
    {245, "Guinea-Bissau"},
    {592, "Guyana"},
    {509, "Haiti"},
    {504, "Honduras"},
    {852, "Hong Kong"},
    {36, "Hungary"},
    {871, "INMARSAT (Atlantic-East)"},
    {874, "INMARSAT (Atlantic-West)"},
    {873, "INMARSAT (Indian)"},
    {872, "INMARSAT (Pacific)"},
    {354, "Iceland"},
    {91, "India"},
    {62, "Indonesia"},
    {98, "Iran"},
    {964, "Iraq"},
    {353, "Ireland"},
    {972, "Israel"},
    {39, "Italy"},
    {1, "Jamaica"},
    {81, "Japan"},
    {962, "Jordan"},
    {7, "Kazakhstan"},
    {254, "Kenya"},
    {686, "Kiribati Republic"},
    {850, "Korea (North)"},
    {82, "Korea (South)"},
    {965, "Kuwait"},
    {7, "Kyrgyzstan"},
    {856, "Laos"},
    {371, "Latvia"},
    {961, "Lebanon"},
    {266, "Lesotho"},
    {231, "Liberia"},
    {218, "Libya"},
    {41, "Liechtenstein"},
    {370, "Lithuania"},
    {352, "Luxembourg"},
    {853, "Macao"},
    {389, "Macedonia"},
    {261, "Madagascar"},
    {265, "Malawi"},
    {60, "Malaysia"},
    {960, "Maldives"},
    {223, "Mali"},
    {356, "Malta"},
    {692, "Marshall Islands"},
    {596, "Martinique"},
    {222, "Mauritania"},
    {230, "Mauritius"},
    {269, "Mayotte Island"},
    {52, "Mexico"},
    {691, "Micronesia"},
    {373, "Moldova"},
    {377, "Monaco"},
    {976, "Mongolia"},
    {1, "Montserrat"},
    {212, "Morocco"},
    {258, "Mozambique"},
    {95, "Myanmar"},
    {264, "Namibia"},
    {674, "Nauru"},
    {977, "Nepal"},
    {31, "Netherlands"},
    {599, "Netherlands Antilles"},
    {1, "Nevis"},
    {687, "New Caledonia"},
    {64, "New Zealand"},
    {505, "Nicaragua"},
    {227, "Niger"},
    {234, "Nigeria"},
    {683, "Niue"},
    {672, "Norfolk Island"},
    {47, "Norway"},
    {968, "Oman"},
    {92, "Pakistan"},
    {680, "Palau"},
    {507, "Panama"},
    {675, "Papua New Guinea"},
    {595, "Paraguay"},
    {51, "Peru"},
    {63, "Philippines"},
    {48, "Poland"},
    {351, "Portugal"},
    {1, "Puerto Rico"},
    {974, "Qatar"},
    {262, "Reunion Island"},
    {40, "Romania"},
    {670, "Rota Island"},
    {7, "Russia"},
    {250, "Rwanda"},
    {1, "Saint Lucia"},
    {670, "Saipan Island"},
    {685, "Samoa"},
    {378, "San Marino"},
    {239, "Sao Tome and Principe"},
    {966, "Saudi Arabia"},
    {221, "Senegal Republic"},
    {381, "Serbia and Montenegro"},
    {248, "Seychelle Islands"},
    {232, "Sierra Leone"},
    {65, "Singapore"},
    {421, "Slovak Republic"},
    {386, "Slovenia"},
    {677, "Solomon Islands"},
    {252, "Somalia"},
    {27, "South Africa"},
    {34, "Spain"},
    {94, "Sri Lanka"},
    {290, "St. Helena"},
    {1, "St. Kitts"},
    {508, "St. Pierre and Miquelon"},
    {1, "St. Vincent and the Grenadines"},
    {249, "Sudan"},
    {597, "Suriname"},
    {268, "Swaziland"},
    {46, "Sweden"},
    {41, "Switzerland"},
    {963, "Syria"},
    {886, "Taiwan"},
    {7, "Tajikistan"},
    {255, "Tanzania"},
    {684, "Territory of American Samoa"},
    {66, "Thailand"},
    {670, "Tinian Island"},
    {228, "Togo"},
    {690, "Tokelau"},
    {676, "Tonga"},
    {1, "Trinidad and Tobago"},
    {216, "Tunisia"},
    {90, "Turkey"},
    {7, "Turkmenistan"},
    {1, "Turks and Caicos Islands"},
    {688, "Tuvalu"},
    {1, "USA"},
    {256, "Uganda"},
    {380, "Ukraine"},
    {971, "United Arab Emirates"},
    {44, "United Kingdom"},
    {1, "United States Virgin Islands"},
    {598, "Uruguay"},
    {7, "Uzbekistan"},
    {678, "Vanuatu"},
    {39, "Vatican City"},
    {58, "Venezuela"},
    {84, "Vietnam"},
    {681, "Wallis and Futuna Islands"},
    {967, "Yemen"},
    {260, "Zambia"},
    {263, "Zimbabwe"},
};

constexpr ChannelRange kChannelRanges[] = {
    {1, 1, 158}, {2, 2, 69},  {3, 1, 113}, {4, 1, 62},  {5, 1, 107}, {6, 1, 69},  {8, 1, 69},
    {10, 2, 69}, {11, 1, 107}, {12, 1, 69}, {14, 1, 10}, {16, 1, 53}, {18, 1, 11}, {20, 4, 9},
    {22, 1, 10}, {23, 1, 52},  {24, 1, 36}, {26, 1, 69}, {27, 1, 368},
};

const CountryStandard* FirstRowOf(int code) {
  const auto it = std::find_if(std::begin(kCountryStandards), std::end(kCountryStandards),
                               [code](const CountryStandard& row) { return row.code == code; });
  return it == std::end(kCountryStandards) ? nullptr : &*it;
}

const ChannelRange* RangeOf(std::uint32_t table) {
  const auto it = std::find_if(std::begin(kChannelRanges), std::end(kChannelRanges),
                               [table](const ChannelRange& r) { return r.table == table; });
  return it == std::end(kChannelRanges) ? nullptr : &*it;
}

}  // namespace

std::uint32_t VideoStandardValue(int index) {
  return index >= 0 && index < VideoStandardCount ? kStandards[index].value : 0;
}

QString VideoStandardName(int index) {
  return index >= 0 && index < VideoStandardCount ? QString::fromLatin1(kStandards[index].name) : QString();
}

TCountryList CountryList() { return kCountryNames; }

std::span<const CountryStandard> CountryStandards() { return kCountryStandards; }

std::span<const ChannelRange> ChannelRanges() { return kChannelRanges; }

int CountryToStandardIndex(int countryCode) {
  const CountryStandard* row = FirstRowOf(countryCode);
  if (!row) return 0;
  for (int i = 0; i < VideoStandardCount; ++i)
    if (kStandards[i].value == row->standard) return i;
  return 0;
}

bool IsNtscCountry(int countryCode) {
  const CountryStandard* row = FirstRowOf(countryCode);
  return row && (row->standard == kNTSCM || row->standard == kNTSCMJ || row->standard == kNTSC433);
}

bool GetCountryTuningInfo(const QString& countryName, CountryTuningInfo& info) {
  const auto name = std::find_if(std::begin(kCountryNames), std::end(kCountryNames),
                                 [&](const CountryName& n) { return countryName == QLatin1String(n.name); });
  if (name == std::end(kCountryNames)) return false;
  const CountryStandard* row = FirstRowOf(name->code);
  if (!row) return true;
  info.cableTable = row->cableTable;
  info.broadcastTable = static_cast<int>(row->broadcastTable);
  info.standard = row->standard;
  if (const ChannelRange* cable = RangeOf(row->cableTable)) {
    info.cableLowest = cable->lowest;
    info.cableHighest = cable->highest;
  }
  if (const ChannelRange* air = RangeOf(row->broadcastTable)) {
    info.airLowest = air->lowest;
    info.airHighest = air->highest;
  }
  return true;
}

}  // namespace vantora
