#pragma once

#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// Sells a prepaid code of every checked class whose price range holds the transfer's amount:
// the first code of the class's stock file, taken out of the file into the journal beside it
// before it is sent (see SellFirstCode), so no code goes to two buyers, also across a crash. A
// send that cannot have reached the service, or that it refused, puts the code back first in the
// file; the class row then stays as it was. A send handed to the service without an answer (the
// program's end, a time-out) leaves its code unconfirmed, listed for the user to settle. A class
// whose file holds no code (only empty lines, removed, renamed), or whose journal cannot be read,
// is switched off as when its stock runs out, and the log names the buyer who got nothing.
void ApplyTransferSellTicketRules(webclient::WebClient& client, base::RowId row);
base::ThreadId ApplyTransferSellTicketRulesThread(const webclient::WebClient& client,
                                                  base::RowId row);

}  // namespace rules
