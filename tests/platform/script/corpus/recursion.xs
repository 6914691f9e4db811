Sub R()
  R
End Sub
R
