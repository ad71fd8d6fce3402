// A scripted cloud for the command tests: HTTPS servers on the account and video-cloud
// addresses that record each request's JSON and answer with replies the test queues.
#pragma once
#include "tls_test_server.h"

#include <cjson/cJSON.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvatest {

struct SeenRequest {
  std::string host;  // "user" or "video"
  std::string path;
  std::string body;  // the JSON text as sent
};

class FakeCloud {
 public:
  FakeCloud();
  ~FakeCloud();
  bool ok() const;
  // The next replies (JSON bodies), answered in order by either server.
  void queue(const std::string &json);
  // Answers computed from the request's JSON text (used when no reply is queued).
  void setResponder(std::function<std::string(const std::string &)> fn);
  std::vector<SeenRequest> requests();
  size_t requestCount();
  void clear();

 private:
  void serve(TlsSession &s, const char *which);
  std::mutex m_;
  std::deque<std::string> replies_;
  std::function<std::string(const std::string &)> responder_;
  std::vector<SeenRequest> seen_;
  std::unique_ptr<TlsTestServer> user_, video_;
};

}  // namespace orvatest
