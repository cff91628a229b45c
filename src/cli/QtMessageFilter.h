#pragma once
// Keeps Qt's own start-up and platform chatter (runtime folder, painting, fonts, platform plugins)
// off zrv2cli's stderr, where scripts expect only the log and failures of the work asked for.
// Every other message still reaches the handler that was there before.
void InstallQtMessageFilter();
