#pragma once

// Registers the customer windows with WindowRegistry. Arguments they accept:
//   "TFEditPerson"  {"customId": id} edits that customer; {"nodeId": n, "nodeName": s} (or nothing: the
//                   default category of nodeid.ini) adds one; optional "title". Accepted when it saved.
//   "TFManPerson"   none. Opens "TFBatchBirth" (when registered) with {"nodeIds": the shown category and its
//                   descendants, empty for all, "notContactedDays": the list's not-contacted limit when it
//                   shows only those customers, else 0, "withoutReminder": true}.
//   "TFBatchBirth"  those arguments: the customers of that list without a birthday reminder. Accepted when it
//                   saved.
//   "TFManContact"  none; Accepted when the tree or the default category changed.
//   "TFManType"     none.  "TFEditType" {"typeId": id} or none to add.
//   "TFEditSNotice", "TFEditSRemark"  {"customId": id} adds a special notice / memo of that customer;
//                   {"historyId": id} edits one. Accepted when something was saved.
//   "TFSaveAsNode", "TFselectNode"  none; after Accepted the dialog's property "nodeId" holds the choice
//                   (use WindowRegistry::create and exec to read it).
void registerCustomersWindows();
