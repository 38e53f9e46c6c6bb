# An ECE scheme that no catalogue entry has: the second couple lies 0.2 V
# positive of the first, so every C the chemistry forms is reduced at once.
show FormExpr
set ComboScan cycle
set V 0.1
set Estart 0.4
set Eend -0.4
set TextScheme A + e = B; B = C; C + e = D
set TextSchemeE0 0, 0.2
set TextSchemeKb 0
click overlap
set TextSchemeKf 0.01
mnuSimulate
set TextSchemeKf 1
mnuSimulate
set TextSchemeKf 100
mnuSimulate
mnuFindPeak
set ComboPlotStyle colour
set txtExportWidth 800
set txtExportHeight 550
mnuExportPlot custom_scheme.png
