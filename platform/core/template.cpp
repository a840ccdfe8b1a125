#include "platform/core/template.h"

#include <nlohmann/json.hpp>

namespace platform {

Template::Template(std::string name, std::string file, nlohmann::json spec)
    : name_(std::move(name)), file_(std::move(file)), spec_(std::make_unique<const nlohmann::json>(std::move(spec))) {}

Template::~Template() = default;

}  // namespace platform
