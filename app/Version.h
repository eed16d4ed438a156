#pragma once

// The program's version, one constant for the application object, the start panel and
// the update check.
inline constexpr const char* sorvelinVersionText = SORVELIN_VERSION;
