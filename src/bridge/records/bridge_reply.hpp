#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace korvu {

// The reply object of both bridge transports, built key by key in any order
// and written as compact JSON with its keys in ascending byte order.
class BridgeReply {
  public:
    // Sets `key` (replacing an earlier value of the same key).
    BridgeReply& set(const std::string& key, nlohmann::json value);

    const nlohmann::json& value() const { return object_; }
    std::string to_json_text() const;

  private:
    nlohmann::json object_ = nlohmann::json::object();
};

}  // namespace korvu
