#pragma once

// Command numbers shared by the menu and the toolbar.
namespace Cmd {
enum : int
{
    Connect = 30000,
    Parameters = 30002,
    Waveform = 30003,
    TrialRun = 30004,
    Alarm = 30005,
    SerialTool = 30006,
    Calculator = 30007,
    EnvSettings = 30008,
    Encoder = 30011,
    LanguageChinese = 30012,
    LanguageEnglish = 30013,
    UsbTool = 30014,
    PrMode = 30015,
    ECam = 30016,
    Monitor = 30018,
    CommandProgramming = 30019,
    SoftwareReset = 30020,
    SaveUserArea = 155,
    About = 57664,
    Exit = 57665,
    Help = 57670,
};
} // namespace Cmd
