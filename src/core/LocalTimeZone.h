#pragma once
// The C library looks at /etc/localtime again for every local time it converts while TZ is unset
// (a file check per time stamp the database driver hands over: a tenth of a long fetch). Naming
// that same file in TZ makes it read the zone once; Qt takes ":/etc/localtime" for the system zone,
// so every time stays as it was.

// Sets TZ to ":/etc/localtime" when it is unset; call first in main, before any thread starts.
void ReadLocalTimeZoneOnce();
