/*
 * Implements the group's list operations and the ofAbstractParameter members that need the group's
 * full definition. A group holds shared_ptr handles made by each member's newReference, inside a
 * Data object that every copy of the group shares, so add and clear on any copy show in all of
 * them. Lookups by index or name throw std::out_of_range, getGroup downcasts the found member and
 * falls back to an empty group, and toString walks nested groups recursively through write.
 */
#include "ofParameterGroup.h"

#include <stdexcept>

#include "ofLog.h"

// ofAbstractParameter members that need the group's definition.

std::shared_ptr<ofAbstractParameter> ofAbstractParameter::viewAs(const std::type_info& parameterClass) const {
    // typeid on a dereferenced polymorphic object gives its dynamic class, so this matches only
    // the parameter's own class; ofParameterGroup keeps this base version, while ofParameter<T>
    // overrides it.
    if (typeid(*this) == parameterClass) return newReference();
    return nullptr;
}

ofParameterGroup& ofAbstractParameter::castGroup() {
    return dynamic_cast<ofParameterGroup&>(*this);
}

const ofParameterGroup& ofAbstractParameter::castGroup() const {
    return dynamic_cast<const ofParameterGroup&>(*this);
}

// ofParameterGroup

ofParameterGroup::ofParameterGroup() : data(std::make_shared<Data>()) {}

ofParameterGroup::ofParameterGroup(const std::string& name) : ofParameterGroup() {
    data->name = name;
}

void ofParameterGroup::add(ofAbstractParameter& parameter) {
    // reaches walks the candidate's whole tree looking for this group's Data, so adding any copy
    // of this group is also refused; for example, if A holds B, then B.add(A) fails because A's
    // child B owns the list being added to.
    if (auto* group = dynamic_cast<ofParameterGroup*>(&parameter); group && group->reaches(data.get())) {
        ofLogError("ofParameterGroup") << "add(): \"" << group->getName() << "\" is or holds \"" << data->name
                                       << "\"; the tree would loop";
        return;
    }
    // The group stores a new handle on the parameter's value object, so sets made through the
    // original handle show through the group; adding the same parameter twice lists it twice.
    data->parameters.push_back(parameter.newReference());
}

bool ofParameterGroup::reaches(const Data* list) const {
    // Comparing Data pointers rather than group objects makes every copy of a group count as the
    // same node.
    if (data.get() == list) return true;
    for (const auto& parameter : data->parameters) {
        auto* group = dynamic_cast<const ofParameterGroup*>(parameter.get());
        // The recursion ends because add never lets a group's tree lead back to itself.
        if (group && group->reaches(list)) return true;
    }
    return false;
}

void ofParameterGroup::clear() {
    data->parameters.clear();
}

std::size_t ofParameterGroup::size() const {
    return data->parameters.size();
}

ofAbstractParameter& ofParameterGroup::get(std::size_t index) const {
    if (index >= data->parameters.size()) {
        throw std::out_of_range("ofParameterGroup::get(): index " + std::to_string(index) +
                                " past the end of \"" + data->name + "\"");
    }
    return *data->parameters[index];
}

ofAbstractParameter& ofParameterGroup::get(const std::string& name) const {
    // getPosition returns the first match, so with duplicate names the earlier member wins.
    const int position = getPosition(name);
    if (position < 0) {
        throw std::out_of_range("ofParameterGroup::get(): no parameter \"" + name + "\" in \"" + data->name +
                                "\"");
    }
    return *data->parameters[static_cast<std::size_t>(position)];
}

ofParameterGroup ofParameterGroup::getGroup(std::size_t index) const {
    // An index past the end throws from get before any downcast; the returned group shares the
    // member's list, but the fallback is a new empty group whose changes reach nothing.
    if (auto* group = dynamic_cast<ofParameterGroup*>(&get(index))) return *group;
    ofLogError("ofParameterGroup") << "getGroup(): parameter " << index << " of \"" << data->name
                                   << "\" is not a group";
    return ofParameterGroup();
}

ofParameterGroup ofParameterGroup::getGroup(const std::string& name) const {
    if (auto* group = dynamic_cast<ofParameterGroup*>(&get(name))) return *group;
    ofLogError("ofParameterGroup") << "getGroup(): parameter \"" << name << "\" of \"" << data->name
                                   << "\" is not a group";
    return ofParameterGroup();
}

std::string ofParameterGroup::getType(std::size_t index) const {
    return get(index).type();
}

std::string ofParameterGroup::getName(std::size_t index) const {
    return get(index).getName();
}

bool ofParameterGroup::contains(const std::string& name) const {
    return getPosition(name) >= 0;
}

int ofParameterGroup::getPosition(const std::string& name) const {
    for (std::size_t i = 0; i < data->parameters.size(); ++i) {
        // Linear scan with exact, case-sensitive name comparison.
        if (data->parameters[i]->getName() == name) return static_cast<int>(i);
    }
    return -1;
}

ofParameterGroup::List::const_iterator ofParameterGroup::begin() const {
    return data->parameters.begin();
}

ofParameterGroup::List::const_iterator ofParameterGroup::end() const {
    return data->parameters.end();
}

std::string ofParameterGroup::getName() const {
    return data->name;
}

void ofParameterGroup::setName(const std::string& name) {
    data->name = name;
}

std::string ofParameterGroup::toString() const {
    std::string out;
    write(out, "");
    return out;
}

void ofParameterGroup::write(std::string& out, const std::string& indent) const {
    for (const auto& parameter : data->parameters) {
        // Skipping a non-serialisable group also leaves out every member beneath it.
        if (!parameter->isSerializable()) continue;
        if (auto* group = dynamic_cast<const ofParameterGroup*>(parameter.get())) {
            // The top group's own name is never written; a group holding "a"=1 and a group "h"
            // with "b"=2 gives "a=1\nh\n  b=2\n".
            out += indent + group->getName() + "\n";
            group->write(out, indent + "  ");
        } else {
            out += indent + parameter->getName() + "=" + parameter->toString() + "\n";
        }
    }
}

void ofParameterGroup::fromString(const std::string&) {}

std::string ofParameterGroup::type() const {
    return typeid(ofParameterGroup).name();
}

bool ofParameterGroup::isSerializable() const {
    return data->serializable;
}

void ofParameterGroup::setSerializable(bool serializable) {
    data->serializable = serializable;
}

std::shared_ptr<ofAbstractParameter> ofParameterGroup::newReference() const {
    // The copy shares this group's Data, so the new handle sees the same list and name.
    return std::make_shared<ofParameterGroup>(*this);
}
