show FormExpr
set ComboScan cycle
set V 0.1
set Estep 0.02
set Noise 1
set ks(1) 0.005
mnuSimulate
mnuFindPeak
set ks(1) 0.01
set CheckFitted(1) 0
set CheckFitted(5) 1
mnuAutoFit
mnuSaveSession v2.json
