// A test's view of a scripted run: Session puts the scripted back end in
// charge for its lifetime; Entry answers questions about one recorded call.
#include <algorithm>

#include "script_backend.h"

namespace gs::script {

// Looks up answers in recorded calls, and keeps a scripted back end installed for as long as a
// Session lives. The constructor swaps its own back end in and keeps the one it displaced; the
// destructor puts that one back. The other Session methods forward to the owned back end or filter
// its record, so they describe the calls recorded so far.
std::string Entry::field(int index) const {
    for (const FieldValue& f : fields)
        if (f.field == index) return f.value;
    // A field that is absent and one recorded with an empty value give the same answer.
    return {};
}

bool Entry::is_protected(int field_number) const {
    return std::find(protected_fields.begin(), protected_fields.end(), field_number) != protected_fields.end();
}

bool Entry::is_disabled(std::uint16_t event_number) const {
    return std::find(disabled_events.begin(), disabled_events.end(), event_number) != disabled_events.end();
}

class Session::Impl {
public:
    Impl(std::vector<Step> steps, const std::string& transcript) : backend(std::move(steps), transcript) {}
    ScriptBackend backend;
};

Session::Session(std::vector<Step> steps, std::string transcript_path)
    : impl_(new Impl(std::move(steps), transcript_path)), previous_(replace_backend(&impl_->backend)) {}

Session::~Session() {
    // Must come before the delete, or the installed back end would be a destroyed object.
    replace_backend(previous_);
    delete impl_;
}

const std::vector<Entry>& Session::record() const {
    return impl_->backend.record();
}

std::vector<const Entry*> Session::shows(std::string_view panel_name) const {
    // The pointers refer to elements of the back end's own record, so a later call that makes that
    // vector grow can invalidate them.
    std::vector<const Entry*> out;
    for (const Entry& e : record())
        if (e.kind == EntryKind::show && e.panel == panel_name) out.push_back(&e);
    return out;
}

std::vector<const Entry*> Session::entries(EntryKind kind) const {
    std::vector<const Entry*> out;
    for (const Entry& e : record())
        if (e.kind == kind) out.push_back(&e);
    return out;
}

bool Session::failed() const {
    return impl_->backend.failed();
}
const std::string& Session::error() const {
    return impl_->backend.error();
}
std::size_t Session::steps_left() const {
    return impl_->backend.steps_left();
}
std::string Session::transcript() const {
    return impl_->backend.transcript();
}

}  // namespace gs::script
