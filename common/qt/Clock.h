// The program's one clock. Tests replace it to fix "now".
#pragma once

#include <QDateTime>

#include <functional>

// Local date and time now.
QDateTime currentDateTime();

// Replaces the clock; an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);
