#pragma once
// A named, ordered list of parameters and nested groups.
//
// Copies of a group refer to the same list: adding to or clearing one copy changes
// every copy. `add` appends a reference to the parameter (its value object), not a
// copy of its value.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ofParameter.h"

class ofParameterGroup : public ofAbstractParameter {
public:
    using List = std::vector<std::shared_ptr<ofAbstractParameter>>;

    ofParameterGroup();
    explicit ofParameterGroup(const std::string& name);
    //! A named group holding references to the given parameters, in order.
    template <class... Parameters>
    ofParameterGroup(const std::string& name, ofAbstractParameter& first, Parameters&... rest)
        : ofParameterGroup(name) {
        add(first, rest...);
    }
    ofParameterGroup(const ofParameterGroup&) = default;
    ofParameterGroup& operator=(const ofParameterGroup&) = default;

    //! Appends a reference to `parameter` (a parameter or a group). Adding a group that
    //! holds this one, at any depth, is refused with an error line: the tree would never end.
    void add(ofAbstractParameter& parameter);
    template <class... Parameters>
    void add(ofAbstractParameter& first, ofAbstractParameter& second, Parameters&... rest) {
        add(first);
        add(second, rest...);
    }
    //! Empties the shared list.
    void clear();
    std::size_t size() const;

    //! The parameter at `index`; throws std::out_of_range past the end.
    ofAbstractParameter& get(std::size_t index) const;
    //! The first parameter named `name`; throws std::out_of_range when there is none.
    ofAbstractParameter& get(const std::string& name) const;
    template <class T> ofParameter<T>& get(std::size_t index) const { return get(index).cast<T>(); }
    template <class T> ofParameter<T>& get(const std::string& name) const { return get(name).cast<T>(); }
    ofAbstractParameter& operator[](std::size_t index) const { return get(index); }
    ofAbstractParameter& operator[](const std::string& name) const { return get(name); }
    //! The group at `index` (sharing its list); an empty group, with an error line,
    //! when that parameter is not a group.
    ofParameterGroup getGroup(std::size_t index) const;
    ofParameterGroup getGroup(const std::string& name) const;
    //! type() and getName() of the parameter at `index`.
    std::string getType(std::size_t index) const;
    std::string getName(std::size_t index) const;
    //! Whether a parameter is named `name`, and the index of the first one (-1: none).
    bool contains(const std::string& name) const;
    int getPosition(const std::string& name) const;

    //! The shared list, for range-for.
    List::const_iterator begin() const;
    List::const_iterator end() const;

    std::string getName() const override;
    void setName(const std::string& name) override;
    //! One "name=value" line per serialisable member (groups nested by indentation).
    std::string toString() const override;
    //! Groups read nothing from text; settings files address their members one by one.
    void fromString(const std::string& text) override;
    std::string type() const override;
    bool isSerializable() const override;
    void setSerializable(bool serializable) override;
    std::shared_ptr<ofAbstractParameter> newReference() const override;

private:
    struct Data {
        std::string name;
        bool serializable = true;
        List parameters;
    };

    void write(std::string& out, const std::string& indent) const;
    //! Whether `list` is this group's list or the list of a group nested in it.
    bool reaches(const Data* list) const;

    std::shared_ptr<Data> data;
};
