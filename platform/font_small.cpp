// Our Small font, a pixel font drawn in strokes. The game draws it 10/9
// wide everywhere and at five heights, so it is designed on those pixels:
// a column is one pixel at 10/9, and each row sits at a height that rounds
// to the pixel row meant for it at every height the game uses (below), as
// a hinted font would. Strokes run one pixel wide at every size.
//
// At the panel's 100/90 a capital or digit is 7 pixels high (rows 3 to 9),
// a small letter 5 (rows 5 to 9) with its dots on row 3 and a blank row
// under them; a descender reaches row 10, the dots over a capital row 1.
// Letters start at column 1 and advance one column beyond their ink, a
// blank advances 7; digits start at column 0, so that " 9" and "10" keep
// to the bars the options dialog clears, and "A" is four columns, so that
// "  AN" and "  AUS" start and end inside theirs.
//
// Each point is two base-36 digits (column, row); blanks separate the
// polylines; a single point is a dot.
#include "platform/strokefont.h"

namespace strokefont {

// The pixel row each row lands on, from the top of the text, at the
// heights the game draws (user sizes 100/110, 100/90, 100/80, 100/60,
// 100/50). Letters are drawn at the four larger ones, digits at 100/90 and
// at 100/110 (the layer number), so each has its own rows: both land alike
// at 100/90 and 100/80.
//   letters: row  units   110  90  80  60  50
//             1   1.05         1   1   2   2   dots over a capital
//             2   1.87         2   2   3   4
//             3   2.97         3   4   5   6   cap line, ascenders, dots
//             4   3.68         4   5   6   7
//             5   4.85         5   6   8  10   x-height
//             6   5.47         6   7   9  11   middle of a capital
//             7   6.50         7   8  11  13
//             8   7.37         8   9  12  15
//             9   7.92         9  10  13  16   base line
//            10   8.97        10  11  15  18   descender
//   digits:   3   2.97     3   3   4
//             4   3.97     4   4   5
//             5   4.85     4   5   6
//             6   5.47     5   6   7
//             7   6.15     6   7   8
//             8   7.02     6   8   9
//             9   7.92     7   9  10
//            11   3.68     3   4   5           the hook of the 2
// Each height lies at least 0.07 units from where a rounding would flip.
static const Grid LetterGrid = {0.9, {0, 1.05, 1.87, 2.97, 3.68, 4.85, 5.47, 6.50, 7.37, 7.92, 8.97}};
static const Grid DigitGrid = {0.9, {0, 0, 0, 2.97, 3.97, 4.85, 5.47, 6.15, 7.02, 7.92, 0, 3.68}};

// code, advance in columns, strokes
static const GlyphSource SmallGlyphs[] = {
    // clang-format off
    {' ',   7, ""},
    {'!',   2, "1316 19"},
    {'"',   4, "1314 3334"},
    {'#',   6, "2428 4448 1555 1757"},
    {'$',   6, "3339 5424152646574818"},
    {'%',   5, "1943 13 49"},
    {'&',   6, "59261514233435171829393557"},
    {'\'',  2, "1314"},
    {'(',   3, "2314192a"},
    {')',   3, "1324291a"},
    {'*',   6, "3438 15264655 1726 4657"},
    {'+',   4, "2628 1737"},
    {',',   3, "28291a"},
    {'-',   4, "1737"},
    {'.',   2, "19"},
    {'/',   5, "1943"},
    {':',   2, "16 18"},
    {';',   3, "26 291a"},
    {'<',   4, "351739"},
    {'=',   4, "1636 1838"},
    {'>',   4, "153719"},
    {'?',   5, "14233344453637 39"},
    {'@',   6, "4929181423435457373555"},
    {'A',   5, "191423334449 2636"},
    {'B',   5, "13193948473645443313 1636"},
    {'C',   5, "4433231418293948"},
    {'D',   5, "13334448391913"},
    {'E',   5, "43131949 1636"},
    {'F',   5, "431319 1636"},
    {'G',   5, "443323141829494636"},
    {'H',   5, "1319 4349 1646"},
    {'I',   4, "1333 2329 1939"},
    {'J',   5, "4348392918"},
    {'K',   5, "1319 43443526374849"},
    {'L',   4, "131939"},
    {'M',   6, "1913355359 3536"},
    {'N',   6, "1913 5359 253647"},
    {'O',   6, "234354584929181423"},
    {'P',   5, "19133344453616"},
    {'Q',   6, "234354574839291814 23 3759"},
    {'R',   5, "19133344453616 36374849"},
    {'S',   5, "443323141526364748392918"},
    {'T',   6, "1353 3339"},
    {'U',   5, "131829394843"},
    {'V',   6, "131627283948475653"},
    {'W',   6, "1318293836 38495853"},
    {'X',   6, "1314365859 5354361819"},
    {'Y',   6, "13143639 535436"},
    {'Z',   6, "135354181959"},
    {'[',   3, "23131a2a"},
    {'\\',  5, "1349"},
    {']',   3, "13232a1a"},
    {'^',   6, "153355"},
    {'_',   5, "1a4a"},
    {'`',   3, "1324"},
    {'a',   5, "2535464929182747"},
    {'b',   5, "13193948463515"},
    {'c',   4, "352516182939"},
    {'d',   5, "43492918162545"},
    {'e',   5, "174746352516182949"},
    {'f',   4, "332429 1535"},
    {'g',   5, "482817162545493a1a"},
    {'h',   5, "1319 1625354649"},
    {'i',   2, "13 1519"},
    {'j',   3, "23 25291a0a"},
    {'k',   5, "1319 452749"},
    {'l',   3, "131829"},
    {'m',   6, "1915253639 36455659"},
    {'n',   5, "1915354649"},
    {'o',   5, "253546483929181625"},
    {'p',   5, "1a153546473818"},
    {'q',   5, "4a452516172848"},
    {'r',   4, "1519 2635"},
    {'s',   5, "4525162737483919"},
    {'t',   4, "242839 1535"},
    {'u',   5, "15182949 4549"},
    {'v',   6, "151627283948475655"},
    {'w',   6, "1518293837 38495855"},
    {'x',   6, "1559 5519"},
    {'y',   5, "15172848 45493a1a"},
    {'z',   5, "1545181949"},
    {'{',   4, "3324261728293a"},
    {'|',   2, "121a"},
    {'}',   4, "1324263728291a"},
    {'~',   5, "17263746"},
    {132,   5, "2535464929182747 13 43"},            // ä
    {148,   5, "253546483929181625 13 43"},          // ö
    {129,   5, "15182949 4549 13 43"},               // ü
    {142,   5, "191423334449 2636 11 41"},           // Ä
    {153,   6, "234354584929181423 21 41"},          // Ö
    {154,   5, "131829394843 11 41"},                // Ü
    {225,   5, "19142333444536474839"},              // ß
    // clang-format on
};

static const GlyphSource SmallDigits[] = {
    // clang-format off
    {'0',   5, "132334382919080413"},
    {'1',   5, "142329 1939"},
    {'2',   5, "0b13233435080939"},
    {'3',   5, "032334352616 2637382909"},
    {'4',   5, "030636 3339"},
    {'5',   5, "3303062637382909"},
    {'6',   5, "23130408192938372606"},
    {'7',   5, "03333419"},
    {'8',   5, "1605041323343526160708192938372616"},
    {'9',   5, "36160504132334382919"},
    // clang-format on
};

const Font& SmallFontData() {
  static const Font font = [] {
    Font f;
    f.internalName = "LITT";
    f.height = 10.0;
    AddGlyphs(f, LetterGrid, SmallGlyphs, int(sizeof SmallGlyphs / sizeof SmallGlyphs[0]));
    AddGlyphs(f, DigitGrid, SmallDigits, int(sizeof SmallDigits / sizeof SmallDigits[0]));
    return f;
  }();
  return font;
}

}  // namespace strokefont
