// Lines per wheel notch from the desktop's wheel setting, handed to the core
// (GetWheelScrollLines). Called at start and whenever the desktop settings
// change; wheel turns themselves arrive as Qt's own wheel events.
#pragma once

void RefreshWheelScrollLines();
