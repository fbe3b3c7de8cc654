// The form being designed: a root component owning the dropped components, named as a
// designer names them, saved and loaded through the framework's text persistence.
#pragma once

#include <memory>
#include <string>

#include "framework/Classes.h"

namespace qz {

class TDesignerForm {
 public:
  TDesignerForm();

  TComponent& Root() const { return *root_; }
  // Empties the form (a new root named Form1).
  void New();
  // Replaces the form by the one in the file; on failure the form stays as it was.
  void Load(const std::string& FileName);
  // Replaces the form by the one the text describes (as Text gives it); on failure the form
  // stays as it was.
  void LoadText(const std::string& Text);
  // Writes the form to a temporary file beside the target and renames it over the target.
  void Save(const std::string& FileName) const;
  std::string Text() const;

  // Drops a component of that class, named by NextName; raises EComponentError for a class
  // that is unknown or cannot be created.
  TComponent* Add(const std::string& ClassName);
  // The class name without its leading "T", followed by the first number not yet taken.
  std::string NextName(const std::string& ClassName) const;
  // The component of that name (the root included), or null.
  TComponent* Find(const std::string& Name) const;

  // Refuses (EComponentError) a name `Component` cannot take on the form under `Root`: empty,
  // not an identifier, or the name of another component there, the root included. Every
  // component on a form is found by its name (references, the form file).
  static void CheckName(const TComponent& Root, const TComponent& Component, const std::string& Name);

 private:
  std::unique_ptr<TComponent> root_;
};

}  // namespace qz
