// The screen's logical pixels per inch, which default font heights are made
// from. The GUI sets it from the main window's screen; without a GUI it is 96.
// It says nothing about which fonts exist.
#pragma once

namespace qv {

int GetLogPixelsY();
void SetLogPixelsY(int pixelsPerInch);

// number * numerator / denominator, rounded half away from zero; -1 for a
// denominator of 0 or a result outside the int range.
int MulDiv(int number, int numerator, int denominator);

}  // namespace qv
