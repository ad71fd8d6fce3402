#include "fake_cloud.h"

namespace orvatest {

FakeCloud::FakeCloud() {
  user_ = std::make_unique<TlsTestServer>("127.0.0.10", 8080, testCaFile("server.pem"), testCaFile("server.key"),
                                          [this](TlsSession &s) { serve(s, "user"); });
  video_ = std::make_unique<TlsTestServer>("127.0.0.11", 8083, testCaFile("server.pem"), testCaFile("server.key"),
                                           [this](TlsSession &s) { serve(s, "video"); });
}

FakeCloud::~FakeCloud() = default;

bool FakeCloud::ok() const { return user_->ok() && video_->ok(); }

void FakeCloud::queue(const std::string &json) {
  std::lock_guard<std::mutex> l(m_);
  replies_.push_back(json);
}

void FakeCloud::setResponder(std::function<std::string(const std::string &)> fn) {
  std::lock_guard<std::mutex> l(m_);
  responder_ = std::move(fn);
}

std::vector<SeenRequest> FakeCloud::requests() {
  std::lock_guard<std::mutex> l(m_);
  return seen_;
}

size_t FakeCloud::requestCount() {
  std::lock_guard<std::mutex> l(m_);
  return seen_.size();
}

void FakeCloud::clear() {
  std::lock_guard<std::mutex> l(m_);
  seen_.clear();
  replies_.clear();
}

void FakeCloud::serve(TlsSession &s, const char *which) {
  std::string req;
  while (s.readRequest(&req)) {
    size_t head_end = req.find("\r\n\r\n");
    // The path is the text between the first and second blank of the request line, so "POST
    // /apiv3/user HTTP/1.1" gives "/apiv3/user".
    size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
    std::string reply;
    {
      // Logging and taking the reply happen under one lock, so two servers answering at once never
      // take the same queued reply.
      std::lock_guard<std::mutex> l(m_);
      seen_.push_back({which, req.substr(sp1 + 1, sp2 - sp1 - 1), req.substr(head_end + 4)});
      if (!replies_.empty()) {
        reply = replies_.front();
        replies_.pop_front();
      } else if (responder_) {
        // The responder sees the body that was just logged.
        reply = responder_(seen_.back().body);
      } else {
        reply = "{\"code\":0}";
      }
    }
    // Content-Length is the reply's byte count, so the client reads exactly the reply and no more.
    s.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.size()) +
            "\r\n\r\n" + reply);
  }
}

}  // namespace orvatest
