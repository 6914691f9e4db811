Dim x As Integer = 9223372036854775807
x = x * x - -x
Print Str(x Mod -1) + Hex(x) + Format(x, "#,##0.00e+00;(0)")
For i As Integer = 9223372036854775800 To 9223372036854775807 Step 4
Next
