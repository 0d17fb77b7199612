// The trace document: a recorder's events as one compact JSON text,
//   {"Trace":{"Format":"VeltraTrace","Version":"1","Events":[...],"EventCount":N,
//             "Truncated":false,"Limit":200000}}
// Each event is {"Depth":d,"Step":"...","What":"...","Refs":[{"File":"...","Line":n}],
// "Values":{"Name":"text" or ["text",...]},"Outcome":"..."}, with "What", "Refs", "Values" and
// "Outcome" left out when empty; docs/protocol.md describes every step. Texts are written byte for
// byte, as replies write them. Pure; safe from any thread.
#pragma once

#include <string>

#include "trace/trace_recorder.h"

namespace veltra {

std::string TraceDocument(const TraceRecorder& recorder);

}  // namespace veltra
