#pragma once

#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// Sells a prepaid code of every checked class whose price range holds the transfer's amount.
// The code is the first code of the class's stock file, taken under the file's lock, so two
// buyers never get one code: the send, the file's rewrite without that code, the class row and
// the sales counter all happen before the next sale of that class may look at the file. A send
// that fails changes nothing; the code stays first in the file.
void ApplyTransferSellTicketRules(webclient::WebClient& client, base::RowId row);
base::ThreadId ApplyTransferSellTicketRulesThread(const webclient::WebClient& client,
                                                  base::RowId row);

}  // namespace rules
