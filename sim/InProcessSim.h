#pragma once

class SimDrive;

// The simulated drive behind the port name "sim" in this process. A static library's
// self-registration would be dropped by the linker, so programs and tests call
// registerInProcessDrive() themselves.
void registerInProcessDrive();
// The drive behind "sim" (registered by the call): tests and the demo configure it here.
[[nodiscard]] SimDrive& inProcessSimDrive();
