#pragma once

// The VM tests' handle on the Java side (java/.../AnswerDriver.java): calls
// made from the calling thread, which must be attached (the main test thread
// is), through the binary's embedded VM. Each returns false, after describing
// the Java exception, when the call threw.

#include <string>
#include <vector>

namespace velmora_test {

// Request i % 5 of the five kinds through velmora::IAP.
void requestOfKind(int i);

// Loads the wrapper double, and with it libVelmoraIAP; false when it failed.
bool loadWrapper();
long javaRequests();
int javaLiveThreads();
// Codes from .. from + count - 1, code c through entry point c % 4 with
// answers[c % 4] (products, owned items, payment, consume results).
bool deliverMixed(int from, int count, const std::vector<std::string>& answers);
// threads Java threads at once, each answering perThread product lists.
bool deliverProductsFromThreads(int threads, int perThread, const std::string& json);
// threads Java daemon threads answering, mixed as deliverMixed, until
// stopAnswering; answered() counts what they delivered.
bool startAnswering(int threads, const std::vector<std::string>& answers);
bool stopAnswering();
long answered();

// The process's resident set in bytes, from /proc/self/status.
long residentBytes();

}  // namespace velmora_test
