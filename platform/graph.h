// The 320 x 200 x 256 graphics interface the game draws through.
// A frame of palette indices ("screen memory") and 256 palette entries of
// 6-bit red, green, blue; the frame is converted through the palette only
// when it is presented, so a palette change recolours every pixel at once.
#pragma once
#include <cstdint>
#include <string>

namespace graph {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int ScreenBytes = ScreenWidth * ScreenHeight;

// Driver numbers and results as the game knows them.
constexpr int Detect = 0;
constexpr int MCGA = 2;
constexpr int VGA = 9;
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grError = -11;

constexpr int SolidFill = 1;
constexpr int SolidLn = 0;
constexpr int NormWidth = 1;
constexpr int ThickWidth = 3;
constexpr int HorizDir = 0;
constexpr int CopyPut = 0;
constexpr int XorPut = 1;

constexpr int TriplexFont = 1;
constexpr int SmallFont = 2;
constexpr int SansSerifFont = 3;

struct PointType {
  int16_t x, y;
};

using DetectFunction = int16_t (*)();

void DetectGraph(int& driver, int& mode);
int InstallUserDriver(const char* name, DetectFunction detect);
// Registers one of the linked stroked fonts by its internal name
// ("TRIP", "LITT", "SANS"); returns the font number or a negative value.
int RegisterBGIfont(const char* internalName);
void InitGraph(int& driver, int& mode, const char* path);
void SetGraphMode(int mode);
void CloseGraph();
int GraphResult();
bool GraphicsActive();

int GetMaxX();
int GetMaxY();

void SetRGBPalette(int index, int r, int g, int b);
void SetColor(int colour);
int GetColor();
void SetFillStyle(int pattern, int colour);
void SetLineStyle(int style, unsigned pattern, int thickness);

void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
void Bar(int x1, int y1, int x2, int y2);
void FillPoly(int numPoints, const PointType* points);
void PutPixel(int x, int y, int colour);
int GetPixel(int x, int y);

unsigned ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, void* bitmap);
void PutImage(int x, int y, const void* bitmap, int op);

void SetTextStyle(int font, int direction, int charSize);
void SetUserCharSize(int multX, int divX, int multY, int divY);
void OutTextXY(int x, int y, const std::string& text);
int TextHeight(const std::string& text);
int TextWidth(const std::string& text);

// Direct access to the screen memory (the A000h segment) and the DAC.
uint8_t* ScreenMemory();
const uint8_t* PaletteData();  // 768 bytes, 6-bit components
void ScreenMemoryChanged();     // after a direct write to screen memory
void ScreenMemoryCopied();      // the time a whole-screen copy takes

// The standard VGA start-up palette entry (6-bit components).
void DefaultPaletteEntry(int index, uint8_t rgb[3]);

}  // namespace graph
