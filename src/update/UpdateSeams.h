#pragma once

namespace vaduvizu {

class Clock;
class EchoClient;
class ProgramLauncher;

// What the device update reaches the system through: the echo client that checks the device,
// the clock of the check's waits and the launcher of the external update program. Built once
// at start-up; tests replace each of them.
struct UpdateSeams {
    EchoClient& echo;
    Clock& clock;
    ProgramLauncher& programs;
};

} // namespace vaduvizu
