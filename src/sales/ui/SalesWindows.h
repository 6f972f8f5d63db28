#pragma once

// Registers the sales windows with WindowRegistry. Arguments they accept:
//   "TFManGoodsSale"    none: all bills; {"customId": id}: the bills of one customer (caption
//                       "商品销售记录(客户姓名：" + name + ")").
//   "TFEditGoodsSale"   {"mode": "new"} or none: a new bill; {"customId": id} presets the customer of a new bill;
//                       {"saleNo": number}: a saved one. Accepted when anything was written.
//   "TFModiSaleDetail"  {"saleNo": number, "mode": 0|1 (retail|wholesale)}: appends a line; {"lineId": id}:
//                       corrects one. Accepted when it saved.
//   "TFCalDiscount"     {"total": old total in fen}; after Accepted the property "newTotalFen" (qint64) holds N.
//   "TFSaleDec"         {"saleNo": number}: the card deduction of a saved bill. Accepted when it deducted.
//   "TFRecieveList"     {"saleNo": number}: the receipts of a bill. Accepted when any receipt changed.
//   "TFEditRecieveList" {"saleNo": number}: a new receipt; {"receiptId": id}: one receipt.
//   "TFSalePay"         {"saleNo": number}: the fees of a bill. Accepted when any fee changed.
//   "TFEditPayoutList"  {"saleNo": number}: a new fee of that bill; {"payoutId": id}: one payout.
//   "TFSearchGoodsSale" none; {"goodsId": id}: the lines of one goods.
//   "TFRetailSetup", "TFSaveConfirm", "TFSaleList"  none.
// Every window refuses to open without the right to sell (L15) with SaleBills::forbiddenText().
void registerSalesWindows();

// Each group of windows registers itself.
void registerSaleBillWindows();   // TFEditGoodsSale, TFModiSaleDetail, TFCalDiscount
void registerSaleListWindows();   // TFManGoodsSale, TFSearchGoodsSale
void registerReceivableWindows(); // TFRecieveList, TFEditRecieveList, TFSalePay, TFEditPayoutList, TFSaleDec
void registerSaleSetupWindows();  // TFRetailSetup, TFSaveConfirm, TFSaleList
void registerLedgerWindows();     // TFLedgerCheck: the ledger check of the tools list, none
