#pragma once

#include <QString>
#include <cstdint>

// Program-wide globals of the application shell.

// Interface language: 4 = Simplified Chinese, 9 = English.
extern uint16_t LanguageId;

inline constexpr uint16_t kLanguageChinese = 4;
inline constexpr uint16_t kLanguageEnglish = 9;

// Folder of the running program; everything the program finds by itself lies under it.
// Tests point it at a temporary folder.
QString programFolder();
void setProgramFolder(const QString& folder);

// Primary language of the system's default locale (4, 9, or another primary language number).
// Tests override it.
uint16_t primarySystemLanguage();
void setPrimarySystemLanguageOverride(int language); // negative: use the real system
