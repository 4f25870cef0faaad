// The GUI thread's half of the single AIS sentences bound for the TCP connection: the output
// worker leaves them (TakeTcpOutput), the main tick sends them on the connection it owns.
#pragma once

class TTcpInputClient;

// Sends every waiting text while the connection is up; texts for a connection that is down are
// dropped. A failed send closes the connection (the housekeeping tick reconnects) and drops the rest.
void SendNmeaTcpOutput(TTcpInputClient& client);
