#pragma once
// Whether what a command printed reached its reader: a full disk, /dev/full or a reader that went
// away (a closed pipe) must not pass for a finished command.

// Makes a closed pipe a write error that the program reports instead of a signal that kills it.
void ReportClosedPipes();

// Flushes stdout; when anything printed could not be written, says so on stderr and returns
// false.
bool StandardOutputWritten();
