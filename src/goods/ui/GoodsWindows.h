#pragma once

// Registers the goods windows with WindowRegistry. Arguments they accept:
//   "TFManGoodsLib"   none: the catalogue. {"chooser": true} makes it the goods chooser of a bill window: a
//                     double click, Enter or a single scanned match sets the dialog property "chosenGoodsId"
//                     (qint64) and accepts. With the chooser, {"ids": [GoodsLibId, ...]} shows exactly those
//                     goods, and {"number"|"name"|"pinyin"|"barcode": text} fills that search box and runs the
//                     search. Use chooseGoods() (GoodsChooser.h) from the goods windows.
//   "TFEditGoodsLib"  {"goodsId": id} edits; {"typeId": id} adds into that category; optional "title".
//   "TFManGoodsType"  none.  "TFEditGoodsType" {"typeId": id} or none to add.
//   "TFManProvider"   none; {"chooser": true}: a double click sets "chosenProviderId" (qint64) and accepts.
//   "TFEditProvider"  {"providerId": id} or none to add.
//   "TFBatchGoodsLib" none.  "TFGoodsImport" none.
//   "TFHowSendList"   {"file": path of the list file, "title": caption}.
//   "TFModiCost"      {"goodsId": id}; Accepted when it rewrote costs.
//   "TFManGoodsBuy"   none; {"providerId": id, "title": text}: the bills of one supplier.
//   "TFEditGoodsBuy"  none: a new bill; {"buyNo": number}: a saved one. Accepted when anything was written.
//   "TFModiBuyDetail" {"buyNo": number}: appends a line; {"lineId": id}: corrects one.
//   "TFSearchGoodsBuy" {"goodsId": id}.
// Every window accepted when it saved something, so that the list that opened it reloads.
void registerGoodsWindows();

// Each group of windows registers itself.
void registerCatalogueWindows();   // TFManGoodsLib, TFBatchGoodsLib, TFGoodsImport
void registerGoodsEditorWindows(); // TFEditGoodsLib, TFHowSendList, types, providers
void registerPurchaseWindows();    // TFManGoodsBuy, TFEditGoodsBuy, TFModiBuyDetail, TFSearchGoodsBuy
void registerCostWindows();        // TFModiCost
