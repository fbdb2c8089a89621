#pragma once

// Waiting for a program that the logic started, without freezing the screens.

#include "base/Platform.h"

#include <QString>

class QWidget;

namespace fl::ui {

// Shows a progress box with the text and Cancel over parent while the program runs, polling it
// from a timer. True once the program has ended (its result is then in process); false when the
// user cancelled, after the program has been stopped.
bool waitWithProgress(QWidget* parent, Process& process, const QString& text);

} // namespace fl::ui
