// Builders for the rows of a page's field table, so that each row reads like
// the control it describes: its kind by name, then its name, label and
// initial text, then what only that kind has. Traits that any control may
// have (a frame, flags, the printer lines, read-only) wrap a row.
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

// An edit field whose text is a secret: what is typed is shown masked.
constexpr FieldSpec Password(const char* name, const char* label, int maxLength) {
  return {.name = name,
          .kind = FieldKind::Edit,
          .label = label,
          .maxLength = maxLength,
          .password = true};
}

// An edit field with no label that keeps a list built entry by entry.
constexpr FieldSpec List(const char* name, const char* initial = "", int maxLength = 0) {
  return {.name = name, .kind = FieldKind::Edit, .initial = initial, .maxLength = maxLength};
}

// A masked entry; mask "" for none (notation of FieldSpec::mask).
constexpr FieldSpec Masked(const char* name, const char* label, const char* initial,
                           const char* mask, int maxLength) {
  return {.name = name,
          .kind = FieldKind::MaskEdit,
          .label = label,
          .initial = initial,
          .maxLength = maxLength,
          .mask = mask};
}

constexpr FieldSpec Memo(const char* name, const char* label, const char* initial = "",
                         int maxLength = 0) {
  return {.name = name,
          .kind = FieldKind::Memo,
          .label = label,
          .initial = initial,
          .maxLength = maxLength};
}

// A drop-down list: its items separated by "\n", the one shown at start
// counted from 0.
constexpr FieldSpec Combo(const char* name, const char* label, const char* items,
                          int shownItem = 0) {
  return {.name = name,
          .kind = FieldKind::Combo,
          .label = label,
          .initial = items,
          .shownItem = shownItem};
}

// A whole number between minimum and maximum.
constexpr FieldSpec Spin(const char* name, const char* label, const char* initial, int minimum,
                         int maximum) {
  return {.name = name,
          .kind = FieldKind::Spin,
          .label = label,
          .initial = initial,
          .minimum = minimum,
          .maximum = maximum};
}

// A titled frame; the controls that sit in it name it as their group.
constexpr FieldSpec Group(const char* name, const char* title = "") {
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
constexpr FieldSpec InGroup(FieldSpec field, const char* group) {
  field.group = group;
  return field;
}

// The same control, shown only: the operator cannot change its text.
constexpr FieldSpec ReadOnly(FieldSpec field) {
  field.readOnly = true;
  return field;
}

// The same control with further FieldFlag values.
constexpr FieldSpec With(unsigned flags, FieldSpec field) {
  field.flags |= flags;
  return field;
}

// The same control, for only some printer lines.
constexpr FieldSpec OnLine(LineCondition line, FieldSpec field) {
  field.line = line;
  return field;
}

// The same control with its caption in a colour from the start.
constexpr FieldSpec Colored(const char* color, FieldSpec field) {
  field.color = color;
  return field;
}

}  // namespace talpex::fields
