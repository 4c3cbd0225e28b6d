#pragma once

class QWidget;

namespace th {

/// The first and lowest route of the navigator for the whole process.
QWidget* makeFirstScreen();

}  // namespace th
