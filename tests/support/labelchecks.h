#pragma once

class QLabel;

// Whether the label shows its whole text: on one line at its hinted size, or wrapped within its
// height at a width that holds its widest word.
bool showsTextWhole(const QLabel *label);
