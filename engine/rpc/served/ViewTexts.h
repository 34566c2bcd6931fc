#pragma once
// The texts a visualisation client builds its picture from: the view list,
// the object definitions of a view or of all objects, and a list view's
// values. Nothing in them is escaped; the client splits them field by field.
// Each takes the engine tables and the values itself (EngineReadGuard.h).

#include <string>

// "(<object count>);" and "[<view line>];" per view; with rights, only the
// views they list (ViewRights.h).
std::string ViewListText();
std::string ViewListText(const std::string& rights);

// "<view>=" with the records of the objects placed in the view (by a &PL line
// or a list-view row) and the view's list-view record, then "]"; "View not
// found" when no view has that name.
std::string ViewObjectsText(const std::string& viewName);

// "<argument>=" with the records of all objects, then "]".
std::string AllObjectsText(const std::string& argument);

// "[O(<object>)=<value>;V(<variable>)=<value>;...];" for the list view of the
// view at index; empty text when there is no such view.
std::string ViewValuesText(int viewIndex);
