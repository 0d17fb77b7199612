// The JSON API of `veltra serve`, apart from HTTP: each call takes the texts of one HTTP request
// (the "set" query parameter, the body) and gives the status and body of the answer. Every
// answer is a JSON document; a refusal is {"Error":"..."} with a 4xx status and says what to
// send instead. A set is chosen by its place in --data order, counted from 0 (default 0).
//
//   Sets()              {"Sets":[{"Name":...,"Folder":...}]}
//   Schema(set)         the schema document, as veltra_schema writes it
//   Group(set, body)    the reply document, byte for byte as veltra_process (and CS_Process)
//                       write it; a body the plug-in cannot read (its reply is {}) is a 400
//   Explain(set, body)  {"Reply":<the reply>,"Trace":<the "Trace" object of the trace document>}
//   Csv(set, method, body)  {"Request":<request>,"Notes":[...]}: the request `veltra group`
//                       would send for the pasted CSV rows of one spell
//
// Holds no state of its own; any number of threads may call it at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "serve/grouper_sets.h"

namespace veltra::serve {

struct ApiAnswer {
  int status = 200;
  std::string body;
};

class Api {
 public:
  // `maxTraceEvents`: the most events one trace keeps (0: the plug-in's default).
  Api(const GrouperSets& sets, std::size_t maxTraceEvents)
      : sets_(sets), maxTraceEvents_(maxTraceEvents) {}

  ApiAnswer Sets() const;
  ApiAnswer Schema(std::string_view set) const;
  ApiAnswer Group(std::string_view set, std::string_view body) const;
  ApiAnswer Explain(std::string_view set, std::string_view body) const;
  ApiAnswer Csv(std::string_view set, std::string_view method, std::string_view body) const;

  // {"Error":message} with `status`.
  static ApiAnswer Error(int status, std::string_view message);

 private:
  // The set named by the "set" parameter, or null with `refusal` filled.
  const GrouperSet* FindSet(std::string_view set, ApiAnswer& refusal) const;
  // The 400 for a text the plug-in answered with {}, saying why from its trace.
  static ApiAnswer Unreadable(const std::string& trace);

  const GrouperSets& sets_;
  std::size_t maxTraceEvents_;
};

}  // namespace veltra::serve
