// Short builders for the page tables of the programming, cheque and
// detail-tape families, so that each table row reads like the page it
// describes.
#pragma once

#include "page/page_model.h"

namespace talpex::fields {

constexpr FieldSpec Edit(const char* name, const char* label, const char* initial = "",
                         int maxLength = 0) {
  return {.name = name,
          .kind = FieldKind::Edit,
          .label = label,
          .initial = initial,
          .maxLength = maxLength};
}

// An edit field that keeps a programming table built entry by entry.
constexpr FieldSpec List(const char* name, const char* initial = "") {
  return {.name = name, .kind = FieldKind::Edit, .initial = initial};
}

constexpr FieldSpec Masked(const char* name, const char* label, const char* initial,
                           const char* mask, int maxLength) {
  return {.name = name,
          .kind = FieldKind::MaskEdit,
          .label = label,
          .initial = initial,
          .maxLength = maxLength,
          .mask = mask};
}

constexpr FieldSpec Group(const char* name, const char* title) {
  return {.name = name, .kind = FieldKind::Group, .label = title};
}

constexpr FieldSpec Radio(const char* name, const char* caption, const char* group,
                          bool on = false) {
  return {.name = name,
          .kind = FieldKind::Radio,
          .label = caption,
          .initial = on ? "1" : "",
          .group = group};
}

constexpr FieldSpec Check(const char* name, const char* caption, bool on = false,
                          const char* group = "") {
  return {.name = name,
          .kind = FieldKind::Check,
          .label = caption,
          .initial = on ? "1" : "",
          .group = group};
}

constexpr FieldSpec Button(const char* name, const char* caption) {
  return {.name = name, .kind = FieldKind::Button, .label = caption};
}

// The same control placed in a Group frame.
constexpr FieldSpec InGroup(FieldSpec spec, const char* group) {
  spec.group = group;
  return spec;
}

}  // namespace talpex::fields
