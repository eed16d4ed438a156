#pragma once

// While one lives, whatever the process writes to standard error goes nowhere: libjack
// prints its failed connection attempts there when no JACK server runs, which tells the
// user nothing. Restored on destruction. Message thread only.
class QuietStandardError
{
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError (const QuietStandardError&) = delete;
    QuietStandardError& operator= (const QuietStandardError&) = delete;

private:
    int savedDescriptor = -1;
};
