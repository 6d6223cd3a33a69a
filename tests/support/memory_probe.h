#pragma once

#include <QtGlobal>

namespace folvarin::test {

// Resident memory as the kernel counts it (/proc/<pid>/status), in KiB; -1 where it cannot be read.
// `pid` 0: this process.
qint64 residentKb(qint64 pid = 0); // VmRSS
qint64 peakResidentKb(qint64 pid = 0); // VmHWM

// Processor time (user and system, every thread) the process has used so far, in milliseconds, from
// /proc/<pid>/stat; -1 where it cannot be read. `pid` 0: this process.
qint64 processorMs(qint64 pid = 0);

// Starts the peak of this process again from its present size (/proc/self/clear_refs), so the peak
// read after a call is what the call itself took; false where the system does not allow it.
bool resetPeakResident();

// Ends this process (exit code 3, a line on standard error) once its resident memory passes
// `capKb`: a fault that would take the machine's memory fails its test instead.
void capResidentMemory(qint64 capKb);

} // namespace folvarin::test
